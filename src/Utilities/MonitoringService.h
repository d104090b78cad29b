#pragma once

#include <QMap>
#include <QString>

// An error as the monitoring service reports it: the domain and numeric code
// that identify it, and the text a user would read.
struct MonitoringError {
    QString domain;
    qint64 code = 0;
    QString localizedDescription;

    bool operator==(const MonitoringError&) const = default;
};

using MonitoringDictionary = QMap<QString, QString>;

// Where errors and breadcrumbs go; which service is behind it is the
// registry's business.
class MonitoringService {
public:
    virtual ~MonitoringService() = default;

    virtual void start() = 0;
    virtual void capture(const MonitoringError& error, const MonitoringDictionary& context) = 0;
    virtual void addBreadcrumb(const QString& message, const MonitoringDictionary& data) = 0;
};
