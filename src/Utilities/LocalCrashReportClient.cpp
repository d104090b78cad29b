/*
 * Turns a captured error into a JSON event, stores it in a local file and, where an accepted
 * endpoint and a transport exist, posts it as well. Breadcrumbs gather in memory and are copied
 * into each event; start() supplies the endpoint and the release name. The local copy is made
 * first and does not depend on start(), and failures of either path are not reported to the
 * caller, who gets the event id regardless.
 */
#include "Utilities/LocalCrashReportClient.h"

#include "Core/Logger.h"
#include "Platform/BoundedFile.h"
#include "Platform/SafeFile.h"
#include "Platform/XdgPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

namespace {

QString isoTime(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QJsonObject breadcrumbJson(const Breadcrumb& breadcrumb)
{
    return {{"category", breadcrumb.category},
            {"level", breadcrumb.level},
            {"message", breadcrumb.message},
            {"data", QJsonObject::fromVariantMap(breadcrumb.data)},
            {"timestamp", isoTime(breadcrumb.timestamp)}};
}

}  // namespace

LocalCrashReportClient::Transport LocalCrashReportClient::networkTransport()
{
    // Returns as soon as the request is queued. Delivery needs a running event loop, and its
    // outcome reaches only the log.
    return [](const QUrl& endpoint, const QByteArray& body) {
        // Created by the first send and shared by later ones. A network manager may only be used
        // from the thread it belongs to, so events must be sent from that same thread.
        static QNetworkAccessManager* network = new QNetworkAccessManager();  // lives with the process
        QNetworkRequest request(endpoint);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setTransferTimeout(30000);
        QNetworkReply* reply = network->post(request, body);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
            if (reply->error() != QNetworkReply::NoError)
                Logger::shared().warning(QStringLiteral("Crash-report event not delivered: ") + reply->errorString());
            // The reply is still emitting its signal here, so its deletion has to wait for the
            // event loop.
            reply->deleteLater();
        });
    };
}

QString LocalCrashReportClient::defaultRecordFile()
{
    return XdgPaths::logsDir() + QStringLiteral("/monitoring-events.json");
}

LocalCrashReportClient::LocalCrashReportClient(QString recordFile, Transport transport)
    : recordFile_(std::move(recordFile))
    , transport_(std::move(transport))
{
}

std::optional<QUrl> LocalCrashReportClient::endpointFor(const QString& dsn)
{
    // Strict mode rejects a malformed address instead of repairing it, while surrounding blanks
    // are forgiven.
    const QUrl url(dsn.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (url.scheme() == QLatin1String("https"))
        return url;
    // Clear text only where it never crosses a network.
    const QHostAddress address(url.host());
    // No name lookup takes place: a host name gives a null address, which is not loopback, so
    // "localhost" has to be compared as text.
    if (url.scheme() == QLatin1String("http") && (url.host() == QLatin1String("localhost") || address.isLoopback()))
        return url;
    return std::nullopt;
}

void LocalCrashReportClient::start(const CrashReportOptions& options)
{
    options_ = options;
    endpoint_ = endpointFor(options.dsn);
    // Set even without an endpoint; sending checks both. Another call replaces the options and
    // endpoint but keeps the breadcrumbs.
    started_ = true;
    if (!endpoint_)
        Logger::shared().warning(QStringLiteral("Crash-report endpoint is not an https address; events stay local"));
}

void LocalCrashReportClient::addBreadcrumb(const Breadcrumb& breadcrumb)
{
    // The oldest entry makes room for the newest. Capturing an error does not empty the list, so
    // one breadcrumb can appear in several events.
    breadcrumbs_.append(breadcrumb);
    if (breadcrumbs_.size() > maxBreadcrumbs)
        breadcrumbs_.removeFirst();
}

QString LocalCrashReportClient::captureError(const MonitoringError& error, const QMap<QString, QVariantMap>& contexts)
{
    // Id128 gives 32 hexadecimal digits without braces or hyphens.
    const QString eventID = QUuid::createUuid().toString(QUuid::Id128);
    QJsonObject contextJson;
    for (auto it = contexts.cbegin(); it != contexts.cend(); ++it)
        contextJson.insert(it.key(), QJsonObject::fromVariantMap(it.value()));
    QJsonArray breadcrumbJsons;
    for (const Breadcrumb& breadcrumb : breadcrumbs_)
        breadcrumbJsons.append(breadcrumbJson(breadcrumb));

    const QJsonObject event{
        {"event_id", eventID},
        {"timestamp", isoTime(QDateTime::currentDateTimeUtc())},
        {"release", options_.releaseName},
        {"level", "error"},
        {"exception",
         QJsonObject{{"domain", error.domain}, {"code", error.code}, {"description", error.localizedDescription}}},
        {"contexts", contextJson},
        {"breadcrumbs", breadcrumbJsons},
    };
    // Recorded before sending, so the local copy does not wait on the network.
    record(event);
    if (started_ && endpoint_ && transport_)
        transport_(*endpoint_, QJsonDocument(event).toJson(QJsonDocument::Compact));
    return eventID;
}

void LocalCrashReportClient::record(const QJsonObject& event)
{
    // The newest events, rewritten whole so a crash mid-write never leaves a
    // half file; failures only cost the local copy.
    QByteArray recorded;
    // exists() follows links and is false for one whose target is gone, so the link itself is
    // tested too. With neither present, the list starts empty.
    if (QFileInfo(recordFile_).exists() || QFileInfo(recordFile_).isSymLink()) {
        // Fifty events are well under the cap; a file grown past it, or a name
        // linked to a device or a pipe, is moved out of the way unread.
        const Result<QByteArray> contents = BoundedFile::read(recordFile_, maxRecordFileBytes);
        if (contents) {
            recorded = *contents;
        } else {
            const QString aside = recordFile_ + QStringLiteral(".set-aside");
            // QFile::rename does not replace an existing file, so an earlier set-aside copy has to
            // go first; only the latest is kept.
            QFile::remove(aside);
            const bool moved = QFile::rename(recordFile_, aside);
            Logger::shared().warning(QStringLiteral("Monitoring events file %1 not read: %2; %3")
                                         .arg(recordFile_, contents.error(),
                                              moved ? QStringLiteral("set aside as ") + aside
                                                    : QStringLiteral("it could not be set aside, so this event is not recorded")));
            // Going on would overwrite a file whose contents were never read.
            if (!moved)
                return;
        }
    }
    const QJsonArray events = withEvent(recorded, event);

    if (!XdgPaths::ensureUserOnlyDir(QFileInfo(recordFile_).absolutePath()))
        return;
    const Result<QString> written =
        SafeFile::write(recordFile_, QJsonDocument(events).toJson(QJsonDocument::Indented), SafeFile::Access::userOnly);
    if (!written)
        Logger::shared().warning(QStringLiteral("Cannot keep the local copy of a monitoring event in ") + recordFile_ +
                                 QStringLiteral(": ") + written.error());
}

// Bytes that are not a JSON array yield an empty one, so damaged contents are replaced by a list
// holding just the new event. Array elements that are not objects are dropped.
QJsonArray LocalCrashReportClient::withEvent(const QByteArray& recorded, const QJsonObject& event)
{
    QJsonArray events;
    for (const QJsonValue& earlier : QJsonDocument::fromJson(recorded).array())
        if (earlier.isObject())
            events.append(earlier);
    events.append(event);
    // With a limit of 50, 50 earlier events and the new one make 51, and the oldest goes. The loop
    // also shortens a file that already held more than the limit.
    while (events.size() > maxRecordedEvents)
        events.removeFirst();
    return events;
}
