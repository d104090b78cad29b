#pragma once

#include "Utilities/CrashReportClient.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

// Our own crash-report client. Breadcrumbs are kept in memory; each captured
// error becomes an event, with the breadcrumbs so far, recorded in a local
// file. An event leaves the machine only when the build configured an
// endpoint (the DSN) and it is an https address (or http to this machine);
// with none, nothing is ever sent.
class LocalCrashReportClient : public CrashReportClient {
public:
    // Delivers one event's JSON to the endpoint.
    using Transport = std::function<void(const QUrl& endpoint, const QByteArray& body)>;

    static constexpr int maxBreadcrumbs = 100;
    static constexpr int maxRecordedEvents = 50;
    // The largest events file read back; a larger one is set aside unread.
    static constexpr qint64 maxRecordFileBytes = 8 * 1024 * 1024;

    // Posts over QtNetwork from the calling (main) thread, without waiting.
    static Transport networkTransport();
    // "monitoring-events.json" beside the log file.
    static QString defaultRecordFile();

    explicit LocalCrashReportClient(QString recordFile = defaultRecordFile(), Transport transport = networkTransport());

    void start(const CrashReportOptions& options) override;
    QString captureError(const MonitoringError& error, const QMap<QString, QVariantMap>& contexts) override;
    void addBreadcrumb(const Breadcrumb& breadcrumb) override;

    bool isStarted() const { return started_; }
    const CrashReportOptions& options() const { return options_; }
    // Where events are sent; nothing when the DSN is not a usable address.
    std::optional<QUrl> endpoint() const { return endpoint_; }
    const QList<Breadcrumb>& breadcrumbs() const { return breadcrumbs_; }

    // The endpoint a DSN names, or nothing when events must stay local.
    static std::optional<QUrl> endpointFor(const QString& dsn);

    // The events to record: the objects of the recorded file's array (none
    // when it is damaged), then `event`, the newest maxRecordedEvents kept.
    static QJsonArray withEvent(const QByteArray& recorded, const QJsonObject& event);

private:
    void record(const QJsonObject& event);

    QString recordFile_;
    Transport transport_;
    bool started_ = false;
    CrashReportOptions options_;
    std::optional<QUrl> endpoint_;
    QList<Breadcrumb> breadcrumbs_;
};
