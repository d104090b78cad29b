/*
 * Follows errors and breadcrumbs from the monitoring service to a stored or sent report.
 * CrashReportMonitoringService reads its endpoint from the info dictionary and hands events to a
 * CrashReportClient once it has started with one; otherwise they become log lines in
 * NoOpMonitoringService's format. RecordingClient takes the client's place to show exactly what is
 * handed over. LocalCrashReportClient is then tested by itself: it records each error in a capped
 * file whether started or not, and sends it only after start() with an acceptable endpoint. The
 * last test lets a real request travel to a server on this machine.
 */
#include "Core/Logger.h"
#include "Utilities/CrashReportMonitoringService.h"
#include "Utilities/LocalCrashReportClient.h"
#include "Utilities/MonitoringServiceRegistry.h"
#include "Utilities/NoOpMonitoringService.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Records what the service hands to the crash-report client.
class RecordingClient : public CrashReportClient {
public:
    // The tests keep their own shared_ptr to the client and read these lists directly while the
    // service holds it too.
    QList<CrashReportOptions> starts;
    QList<std::pair<MonitoringError, QMap<QString, QVariantMap>>> errors;
    QList<Breadcrumb> breadcrumbs;

    void start(const CrashReportOptions& options) override { starts << options; }
    QString captureError(const MonitoringError& error, const QMap<QString, QVariantMap>& contexts) override
    {
        errors.append({error, contexts});
        return "event";
    }
    void addBreadcrumb(const Breadcrumb& breadcrumb) override { breadcrumbs << breadcrumb; }
};

// Adds the version and build number to the one entry under test, because the release name "2.1+42"
// is put together from them.
AppConfig::InfoDictionary infoWithKey(AppInfoKey key, const QVariant& value)
{
    return {{AppInfoKeys::toString(key), value},
            {AppInfoKeys::toString(AppInfoKey::bundleShortVersion), "2.1"},
            {AppInfoKeys::toString(AppInfoKey::bundleVersion), "42"}};
}

const MonitoringDictionary permissionDenied{{"flow", "startNewCapture"}};

// Log lines are written in the background, so the count waits for them first. The log is shared by
// the whole process, and only the difference between two counts tells anything.
int logCount(const QString& text)
{
    Logger::shared().waitForPendingWrites();
    QFile file(Logger::shared().getLogFileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).count(text) : 0;
}

}  // namespace

TEST(CrashReportMonitoringService, StartsTheClientOnceWithTheConfiguredEndpoint)
{
    auto client = std::make_shared<RecordingClient>();
    // The blanks around the address are deliberate: the client must receive it trimmed.
    CrashReportMonitoringService service(infoWithKey(AppInfoKey::crashReportDSN, "  https://key@reports.example/7  "),
                                         client);
    // The second call must change nothing, as the single recorded start shows.
    service.start();
    service.start();
    ASSERT_EQ(client->starts.size(), 1);
    EXPECT_EQ(client->starts[0].dsn, "https://key@reports.example/7");
    EXPECT_TRUE(client->starts[0].enableAppHangTracking);
    EXPECT_TRUE(client->starts[0].enableAutoSessionTracking);
    EXPECT_EQ(client->starts[0].releaseName, "2.1+42");

    // Started: breadcrumbs reach the client, even with no data.
    service.addBreadcrumb("capture.permission.denied", {});
    ASSERT_EQ(client->breadcrumbs.size(), 1);
    // Matches the part of the message before its first dot.
    EXPECT_EQ(client->breadcrumbs[0].category, "capture");
    EXPECT_EQ(client->breadcrumbs[0].level, "info");
    EXPECT_EQ(client->breadcrumbs[0].message, "capture.permission.denied");
    EXPECT_TRUE(client->breadcrumbs[0].data.isEmpty());
}

TEST(CrashReportMonitoringService, WithoutAnEndpointNothingReachesTheClient)
{
    const QVariant missing;
    // The invalid QVariant stands for a missing entry, the next two for one left blank, and the
    // last for a build variable that was never filled in. None of them counts as an endpoint.
    for (const QVariant& dsn : {missing, QVariant(""), QVariant("   "), QVariant("$(SENTRY_DSN)")}) {
        SCOPED_TRACE(dsn.toString().toStdString());
        auto client = std::make_shared<RecordingClient>();
        AppConfig::InfoDictionary info = dsn.isValid() ? infoWithKey(AppInfoKey::crashReportDSN, dsn)
                                                       : AppConfig::InfoDictionary{};
        CrashReportMonitoringService service(info, client);
        service.start();
        // Calls on a service that did not start are still accepted; they just must not reach the
        // client.
        service.addBreadcrumb("capture.permission.denied", permissionDenied);
        service.capture({"NSCocoaErrorDomain", 4, "gone"}, {});
        EXPECT_FALSE(service.isStarted());
        EXPECT_TRUE(client->starts.isEmpty());
        EXPECT_TRUE(client->breadcrumbs.isEmpty());
        EXPECT_TRUE(client->errors.isEmpty());
    }
    // The build's own configuration sends nothing: no endpoint by default.
    CrashReportMonitoringService builtIn;
    builtIn.start();
    EXPECT_FALSE(builtIn.isStarted());

    // What the fallback writes lands in the log file.
    builtIn.addBreadcrumb("capture.permission.denied", permissionDenied);
    Logger::shared().waitForPendingWrites();
    QFile log(Logger::shared().getLogFileURL());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("not configured"));
    EXPECT_TRUE(text.contains(R"(Breadcrumb: capture.permission.denied ["flow": "startNewCapture"])")) << text.toStdString();
}

TEST(CrashReportMonitoringService, CapturedErrorsCarryTheirOwnDomainAndCode)
{
    auto client = std::make_shared<RecordingClient>();
    CrashReportMonitoringService service(infoWithKey(AppInfoKey::crashReportDSN, "https://reports.example/1"), client);
    service.start();
    // The caller's "domain" and "code" clash with the error's own, and the error's win:
    // "CaptureErrorDomain" and "3" instead of "caller's" and "99". "display" clashes with nothing
    // and passes through, which makes three entries in all, each wrapped in a map under "value".
    service.capture({"CaptureErrorDomain", 3, "The display went away"},
                    {{"domain", "caller's"}, {"code", "99"}, {"display", "2"}});
    ASSERT_EQ(client->errors.size(), 1);
    const auto& contexts = client->errors[0].second;
    EXPECT_EQ(contexts.value("domain"), (QVariantMap{{"value", "CaptureErrorDomain"}}));
    EXPECT_EQ(contexts.value("code"), (QVariantMap{{"value", "3"}}));
    EXPECT_EQ(contexts.value("display"), (QVariantMap{{"value", "2"}}));
    EXPECT_EQ(contexts.size(), 3);
}

TEST(NoOpMonitoringService, WritesBreadcrumbsAndErrorsAsLogLines)
{
    // Raw strings keep the expected quotes readable. Data is printed as a bracketed list with keys
    // and values quoted, [:] stands for an empty one, and a quote inside a value gets a backslash.
    EXPECT_EQ(NoOpMonitoringService::breadcrumbLine("capture.permission.denied", permissionDenied),
              R"(Breadcrumb: capture.permission.denied ["flow": "startNewCapture"])");
    EXPECT_EQ(NoOpMonitoringService::breadcrumbLine("m", {}), "Breadcrumb: m [:]");
    EXPECT_EQ(NoOpMonitoringService::captureLine({"D", 1, "It broke"}, {{"a", "1"}, {"b", "say \"hi\""}}),
              R"(Monitoring capture error fallback: It broke context=["a": "1", "b": "say \"hi\""])");
}

TEST(MonitoringServiceRegistry, StartGoesToTheOneCurrentService)
{
    auto client = std::make_shared<RecordingClient>();
    auto service = std::make_unique<CrashReportMonitoringService>(
        infoWithKey(AppInfoKey::crashReportDSN, "https://reports.example/1"), client);
    // Taken before the move, which hands over ownership but leaves the object at the same address,
    // so the pointer can still be compared.
    MonitoringService* held = service.get();
    MonitoringServiceRegistry registry(std::move(service));
    EXPECT_EQ(&registry.current(), held);
    registry.start();
    EXPECT_EQ(client->starts.size(), 1);

    // Repeated calls must give the same service, since a new one each time would forget that it
    // had been started.
    EXPECT_EQ(&MonitoringServiceRegistry::shared().current(), &MonitoringServiceRegistry::shared().current());
    EXPECT_NE(dynamic_cast<CrashReportMonitoringService*>(&MonitoringServiceRegistry::shared().current()), nullptr);
}

TEST(LocalCrashReportClient, SendsOnlyToHttpsOrThisMachine)
{
    struct Case {
        const char* dsn;
        bool sends;
    };
    // Plain http is accepted only for this machine, by address or by name. An unusable text gives
    // no endpoint at all, so the client records without sending.
    const Case cases[] = {
        {"https://key@reports.example/7", true},
        {"http://127.0.0.1:9000/events", true},
        {"http://localhost/events", true},
        {"http://reports.example/7", false},  // clear text across a network
        {"ftp://reports.example/7", false},
        {"not a url", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dsn);
        EXPECT_EQ(LocalCrashReportClient::endpointFor(c.dsn).has_value(), c.sends);
    }
}

TEST(LocalCrashReportClient, RecordsErrorsWithBreadcrumbsLocallyAndSendsThemWhenConfigured)
{
    QTemporaryDir dir;
    // The "Logs" folder does not exist yet, so the client has to create it.
    const QString recordFile = dir.filePath("Logs/monitoring-events.json");
    QList<std::pair<QUrl, QByteArray>> sent;
    // The second argument replaces the network: what would be posted lands in `sent`.
    LocalCrashReportClient client(recordFile, [&](const QUrl& url, const QByteArray& body) { sent.append({url, body}); });

    // Not started, or started without a usable endpoint: recorded, never sent.
    client.captureError({"D", 1, "first"}, {});
    client.start({"http://reports.example/7", true, true, "2.1+42"});
    client.addBreadcrumb({"capture", "info", "capture.permission.denied", {{"flow", "startNewCapture"}}, QDateTime::currentDateTimeUtc()});
    client.captureError({"D", 2, "second"}, {{"display", {{"value", "2"}}}});
    EXPECT_TRUE(sent.isEmpty());

    // A later start() with a usable endpoint turns sending on, but only for errors captured from
    // then on: `sent` holds the third event alone. The breadcrumb added earlier is still kept and
    // travels with it.
    client.start({"https://reports.example/7", true, true, "2.1+42"});
    const QString id = client.captureError({"D", 3, "third"}, {});
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].first, QUrl("https://reports.example/7"));
    const QJsonObject event = QJsonDocument::fromJson(sent[0].second).object();
    EXPECT_EQ(event["event_id"].toString(), id);
    EXPECT_EQ(event["release"].toString(), "2.1+42");
    EXPECT_EQ(event["exception"]["description"].toString(), "third");
    EXPECT_EQ(event["breadcrumbs"][0]["message"].toString(), "capture.permission.denied");
    EXPECT_EQ(event["breadcrumbs"][0]["data"]["flow"].toString(), "startNewCapture");

    QFile file(recordFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray recorded = QJsonDocument::fromJson(file.readAll()).array();
    // All three were recorded, oldest first, so index 1 is "second".
    ASSERT_EQ(recorded.size(), 3);
    EXPECT_EQ(recorded[1]["contexts"]["display"]["value"].toString(), "2");
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST(LocalCrashReportClient, KeepsOnlyTheNewestBreadcrumbsAndEvents)
{
    QTemporaryDir dir;
    const QString recordFile = dir.filePath("events.json");
    // Neither a transport nor a start(), so only the limits in memory and in the file are at work.
    LocalCrashReportClient client(recordFile, nullptr);
    for (int i = 0; i < LocalCrashReportClient::maxBreadcrumbs + 5; ++i)
        client.addBreadcrumb({"capture", "info", QString::number(i), {}, {}});
    ASSERT_EQ(client.breadcrumbs().size(), LocalCrashReportClient::maxBreadcrumbs);
    // Numbering starts at 0 and five more than the limit were added, so 0 to 4 have been dropped
    // and 5 is now the oldest.
    EXPECT_EQ(client.breadcrumbs().first().message, "5");

    for (int i = 0; i < LocalCrashReportClient::maxRecordedEvents + 3; ++i)
        client.captureError({"D", i, QString::number(i)}, {});
    QFile file(recordFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray recorded = QJsonDocument::fromJson(file.readAll()).array();
    ASSERT_EQ(recorded.size(), LocalCrashReportClient::maxRecordedEvents);
    // Three events over the limit push out 0, 1 and 2.
    EXPECT_EQ(recorded.first()["exception"]["description"].toString(), "3");
}

// The events file is read back before each new event: a file grown past the
// cap, a name linked to an endless device, or a pipe is set aside unread with
// a log line (a read would fill memory or never end), and recording goes on in
// a fresh file.
TEST(LocalCrashReportClient, AnOversizedOrSpecialEventsFileIsSetAsideUnread)
{
    const struct {
        const char* what;
        std::function<bool(const QString&)> plant;
    } cases[] = {
        {"over the cap",
         [](const QString& path) {
             QFile file(path);
             if (!file.open(QIODevice::WriteOnly))
                 return false;
             // A valid array, so only the size can refuse it.
             const QByteArray event = R"({"event_id":"old","pad":")" + QByteArray(4096, 'x') + R"("},)";
             QByteArray text = "[";
             // Stops at the first size over the cap. Each event ends in a comma, so the one
             // appended after the loop goes without and closes the array properly.
             while (text.size() <= LocalCrashReportClient::maxRecordFileBytes)
                 text += event;
             text += R"({"event_id":"old"}])";
             return file.write(text) == text.size();
         }},
        {"a link to /dev/zero", [](const QString& path) { return QFile::link("/dev/zero", path); }},
        {"a named pipe", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString recordFile = dir.filePath("monitoring-events.json");
        ASSERT_TRUE(c.plant(recordFile));
        LocalCrashReportClient client(recordFile, nullptr);
        const int before = logCount("Monitoring events file");

        // Recording the event is what makes the client look at the planted item, so the log line
        // has to appear during this call.
        client.captureError({"D", 1, "after"}, {});

        EXPECT_EQ(logCount("Monitoring events file"), before + 1);
        // exists() follows a link to its target, while isSymLink() asks about the name itself;
        // together they also accept a link whose target is missing.
        EXPECT_TRUE(QFileInfo::exists(recordFile + ".set-aside") || QFileInfo(recordFile + ".set-aside").isSymLink());
        QFile file(recordFile);
        ASSERT_TRUE(QFileInfo(recordFile).isFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QJsonArray recorded = QJsonDocument::fromJson(file.readAll()).array();
        // Only the new event: nothing from the file set aside is carried over.
        ASSERT_EQ(recorded.size(), 1);
        EXPECT_EQ(recorded[0]["exception"]["description"].toString(), "after");
    }
}

TEST(LocalCrashReportClient, NetworkTransportPostsTheEventToTheEndpoint)
{
    QTcpServer server;
    // No port is given, so the system picks a free one, which goes into the endpoint below.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray request;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, [&, socket] {
            request += socket->readAll();
            // The request may arrive in several pieces, so it is collected across calls and
            // answered only once the blank line after the headers and a closing brace have come
            // in.
            if (request.contains("\r\n\r\n") && request.contains("}"))
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        });
    });

    QTemporaryDir dir;
    // Without a second argument the client uses its real network transport.
    LocalCrashReportClient client(dir.filePath("events.json"));
    client.start({QString("http://127.0.0.1:%1/events").arg(server.serverPort()), true, true, "2.1+42"});
    client.captureError({"D", 5, "over the wire"}, {});
    // The server's callbacks run in this thread, so they need the event loop to turn while the
    // test waits.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return request.contains("over the wire"); }));
    EXPECT_TRUE(request.startsWith("POST /events HTTP/1.1"));
    // Header names are case-insensitive, so their spelling is levelled before the comparison.
    EXPECT_TRUE(request.toLower().contains("content-type: application/json"));
}
