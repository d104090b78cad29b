#pragma once

#include "Utilities/MonitoringService.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariantMap>

struct CrashReportOptions {
    QString dsn;
    bool enableAppHangTracking = false;
    bool enableAutoSessionTracking = false;
    QString releaseName;
};

struct Breadcrumb {
    QString category;
    QString level;
    QString message;
    QVariantMap data;
    QDateTime timestamp;
};

// The crash-report client the monitoring service drives.
class CrashReportClient {
public:
    virtual ~CrashReportClient() = default;

    virtual void start(const CrashReportOptions& options) = 0;
    // `contexts` maps a context name to its fields. Returns the event's id.
    virtual QString captureError(const MonitoringError& error, const QMap<QString, QVariantMap>& contexts) = 0;
    virtual void addBreadcrumb(const Breadcrumb& breadcrumb) = 0;
};
