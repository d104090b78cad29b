// The update check against a feed served from this machine: a newer signed
// version offers its download page, anything unsigned or badly signed never
// does, and a build without a key opens the download page instead.
#include "App/UpdateManager.h"
#include "Core/AppInfoKey.h"
#include "support/ScriptedAlert.h"
#include "Platform/UpdateSignature.h"
#include "support/LocalHttpServer.h"
#include "support/RecordingWorkspaceOpener.h"
#include "support/TestEnvironment.h"
#include "Utilities/UpdateChecker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

QString key(AppInfoKey k)
{
    return AppInfoKeys::toString(k);
}

// An answer without a length (chunked), sent as fast as the checker takes
// it in 64 KiB chunks, from a thread of its own on 127.0.0.1. It stops
// after `limit` bytes, when the checker hangs up, or when a send stalls for
// seconds; `sent` is what the checker's side of the connection took.
class EndlessChunkedServer {
public:
    explicit EndlessChunkedServer(qint64 limit)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 1) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, limit] { serve(limit); });
    }
    ~EndlessChunkedServer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/feed.json").arg(port_)); }
    bool listening() const { return port_ != 0; }
    std::atomic<qint64> sent{0};
    std::atomic<bool> done{false};

private:
    void serve(qint64 limit)
    {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            done = true;
            return;
        }
        timeval stall{5, 0};
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &stall, sizeof stall);
        char request[4096];
        (void)::recv(client, request, sizeof request, 0);
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
        const QByteArray chunk = "10000\r\n" + QByteArray(64 * 1024, ' ') + "\r\n";
        bool open = ::send(client, head.constData(), head.size(), MSG_NOSIGNAL) == head.size();
        while (open && sent < limit) {
            const ssize_t n = ::send(client, chunk.constData(), chunk.size(), MSG_NOSIGNAL);
            open = n == chunk.size();
            if (n > 0)
                sent += n;
        }
        if (open)
            (void)::send(client, "0\r\n\r\n", 5, MSG_NOSIGNAL);
        ::close(client);
        done = true;
    }

    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
};

class UpdateCheck : public testing::Test {
protected:
    UpdateSignature::KeyPair signing = UpdateSignature::generateKeyPair();
    LocalHttpServer server;
    ScriptedAlert alerts;
    RecordingWorkspaceOpener opener;

    AppConfig::InfoDictionary info() const
    {
        return {{key(AppInfoKey::updatePublicKey), QString::fromLatin1(signing.publicKey.toBase64())},
                {key(AppInfoKey::updateFeedURL), server.url("/feed.json").toString()},
                {key(AppInfoKey::bundleShortVersion), "1.4.0"},
                {key(AppInfoKey::bundleVersion), "12"}};
    }

    QByteArray feed(const QString& version, const QByteArray& privateKey, const QString& build = "30") const
    {
        const QByteArray text = QJsonDocument(QJsonObject{{"version", version}, {"build", build},
                                                           {"downloadPage", "https://downloads.example/pelloquin/" + version}})
                                    .toJson(QJsonDocument::Compact);
        return UpdateFeed::signedDocument(text, UpdateSignature::sign(text, privateKey));
    }

    // Runs a check the way the delegate does and waits for its dialog. A
    // check that shows none fails here, so that callers ASSERT on it before
    // they read the last dialog of an empty list.
    testing::AssertionResult check(UpdateManager& manager)
    {
        const int before = alerts.count();
        QList<QString> fallbackOpened;
        manager.checkForUpdates(QString("https://fallback.example/download"), QString(),
                                [&](const QString& address) { fallbackOpened << address; return true; });
        if (!TestEnvironment::waitFor([&] { return alerts.count() > before; }, std::chrono::seconds(10)))
            return testing::AssertionFailure() << "no dialog after the check";
        if (!fallbackOpened.isEmpty())
            return testing::AssertionFailure() << "a configured updater never opens the browser by itself";
        return testing::AssertionSuccess();
    }
};

}  // namespace

TEST_F(UpdateCheck, ANewerSignedVersionOffersItsDownloadPage)
{
    ASSERT_TRUE(server.isListening());
    server.body = feed("1.5.0", signing.privateKey);
    UpdateManager manager(info());
    manager.configure();
    ASSERT_NE(manager.updaterController(), nullptr);

    alerts.answer(0);  // Download
    ASSERT_TRUE(check(manager));
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(server.lastRequestLine, "GET /feed.json HTTP/1.1");
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts.last().messageText, "A New Version of Pelloquin Is Available");
    EXPECT_TRUE(alerts.last().informativeText.contains("1.5.0"));
    EXPECT_TRUE(alerts.last().informativeText.contains("1.4.0"));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl("https://downloads.example/pelloquin/1.5.0")});

    // "Later" opens nothing.
    alerts.answer(1);
    ASSERT_TRUE(check(manager));
    EXPECT_EQ(opener.opened.size(), 1);
}

TEST_F(UpdateCheck, ABadSignatureOrAnOlderVersionNeverOffersADownload)
{
    const struct {
        const char* what;
        QByteArray body;
        int status;
        const char* dialog;
    } table[] = {
        {"signed with another key", feed("9.0.0", UpdateSignature::generateKeyPair().privateKey), 200, "Update Check Failed"},
        {"signature of an older feed", [&] {
             QByteArray forged = feed("1.3.0", signing.privateKey);
             const QJsonObject envelope = QJsonDocument::fromJson(forged).object();
             const QByteArray newer = QJsonDocument(QJsonObject{{"version", "9.0.0"}}).toJson(QJsonDocument::Compact);
             return QJsonDocument(QJsonObject{{"feed", QString::fromLatin1(newer.toBase64())}, {"signature", envelope.value("signature")}})
                 .toJson();
         }(), 200, "Update Check Failed"},
        {"server error", feed("9.0.0", signing.privateKey), 500, "Update Check Failed"},
        {"same version and build", feed("1.4.0", signing.privateKey, "12"), 200, "You're Up to Date"},
        {"older version, later build", feed("1.3.9", signing.privateKey, "99"), 200, "You're Up to Date"},
    };
    UpdateManager manager(info());
    manager.configure();
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        server.body = row.body;
        server.status = row.status;
        ASSERT_TRUE(check(manager));
        EXPECT_EQ(alerts.last().messageText, row.dialog);
    }
    for (const auto& shown : alerts.shown())
        EXPECT_NE(shown.messageText, "A New Version of Pelloquin Is Available");
    EXPECT_TRUE(opener.opened.isEmpty());
}

// The feed may move on its own host, but a redirect that leaves https or
// goes to another host is refused before anything is fetched there.
TEST_F(UpdateCheck, ARedirectIsFollowedOnlyOnTheFeedsOwnHostAndScheme)
{
    LocalHttpServer moved;
    moved.body = feed("9.0.0", signing.privateKey);
    server.status = 302;
    const struct {
        const char* what;
        QUrl target;
        bool followed;
    } cases[] = {
        {"same host, another port", moved.url("/feed.json"), true},
        {"another host", QUrl(moved.url("/feed.json").toString().replace("127.0.0.1", "localhost")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.location = c.target.toEncoded();
        const int movedBefore = moved.requests;
        UpdateChecker checker(server.url("/feed.json"), signing.publicKey, "1.4.0", "12");
        std::optional<UpdateChecker::Outcome> outcome;
        checker.checkForUpdates([&](const UpdateChecker::Outcome& o) { outcome = o; });
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return outcome.has_value(); }, std::chrono::seconds(10)));
        if (c.followed) {
            EXPECT_EQ(outcome->kind, UpdateChecker::Outcome::Kind::updateAvailable) << outcome->error.toStdString();
            EXPECT_EQ(moved.requests, movedBefore + 1);
        } else {
            EXPECT_EQ(outcome->kind, UpdateChecker::Outcome::Kind::failed);
            EXPECT_TRUE(outcome->error.contains("redirected to")) << outcome->error.toStdString();
            EXPECT_EQ(moved.requests, movedBefore) << "the other host was asked";
        }
    }

    const struct {
        const char* feed;
        const char* target;
        bool allowed;
    } rules[] = {
        {"https://updates.example/feed.json", "https://updates.example/v2/feed.json", true},
        {"https://updates.example/feed.json", "https://UPDATES.example:8443/feed.json", true},
        {"https://updates.example/feed.json", "http://updates.example/feed.json", false},
        {"https://updates.example/feed.json", "https://elsewhere.example/feed.json", false},
        {"https://updates.example/feed.json", "ftp://updates.example/feed.json", false},
        {"https://updates.example/feed.json", "file:///etc/passwd", false},
        {"http://127.0.0.1:8000/feed.json", "https://127.0.0.1/feed.json", true},
        {"http://127.0.0.1:8000/feed.json", "http://127.0.0.1:9000/feed.json", true},
        {"http://127.0.0.1:8000/feed.json", "http://10.0.0.1/feed.json", false},
        {"http://localhost:8000/feed.json", "http://localhost.evil.example/feed.json", false},
    };
    for (const auto& r : rules)
        EXPECT_EQ(UpdateChecker::isAcceptableRedirect(QUrl(r.feed), QUrl(r.target)), r.allowed) << r.feed << " -> " << r.target;
}

// A server that keeps sending a byte now and then never trips the silence
// timeout; the check still ends at its overall deadline and says why.
TEST_F(UpdateCheck, ATricklingServerEndsAtTheDeadline)
{
    server.body = feed("9.0.0", signing.privateKey);
    server.dripMilliseconds = 50;
    UpdateManager manager(info());
    manager.configure();
    ASSERT_NE(manager.updaterController(), nullptr);
    manager.updaterController()->setDeadline(2000);
    ASSERT_TRUE(check(manager));
    EXPECT_EQ(alerts.last().messageText, "Update Check Failed");
    EXPECT_EQ(alerts.last().informativeText, "The update server did not answer within 2 seconds. Please try again later.");
}

// An answer without a length is held to the feed's size cap however fast it
// comes: the checker stops taking it, and says why.
TEST_F(UpdateCheck, AnAnswerWithoutALengthStopsAtTheCap)
{
    constexpr qint64 limit = 256 * 1024 * 1024;
    EndlessChunkedServer endless(limit);
    ASSERT_TRUE(endless.listening());
    UpdateChecker checker(endless.url(), signing.publicKey, "1.4.0", "12");
    std::optional<UpdateChecker::Outcome> outcome;
    checker.checkForUpdates([&](const UpdateChecker::Outcome& o) { outcome = o; });
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return outcome.has_value(); }, std::chrono::seconds(30)));
    EXPECT_EQ(outcome->kind, UpdateChecker::Outcome::Kind::failed);
    EXPECT_TRUE(outcome->error.contains("larger than")) << outcome->error.toStdString();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return endless.done.load(); }, std::chrono::seconds(30)));
    // What the socket buffers on the way hold, not the whole answer.
    EXPECT_LT(endless.sent.load(), 32 * 1024 * 1024) << "the checker read on past its cap";
}

// A packed answer is held to the cap by what it unpacks to. A quarter of a
// megabyte of gzip that unpacks to 256 MiB ends the check as soon as the
// unpacked answer passes the cap, not at the deadline, and says why.
TEST_F(UpdateCheck, APackedAnswerEndsTheCheckOnceItUnpacksPastTheCap)
{
    const struct {
        const char* encoding;
        qsizetype unpacked;
    } answers[] = {{"gzip", 256 * 1024 * 1024}, {"deflate", 256 * 1024 * 1024}, {"gzip", 2 * 1024 * 1024}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(std::string(answer.encoding) + ", " + std::to_string(answer.unpacked) + " bytes unpacked");
        LocalHttpServer packed;
        packed.contentEncoding = answer.encoding;
        packed.body = LocalHttpServer::encoded(QByteArray(answer.unpacked, ' '), answer.encoding);
        ASSERT_FALSE(packed.body.isEmpty());
        UpdateChecker checker(packed.url("/feed.json"), signing.publicKey, "1.4.0", "12");
        checker.setDeadline(120000);
        std::optional<UpdateChecker::Outcome> outcome;
        checker.checkForUpdates([&](const UpdateChecker::Outcome& o) { outcome = o; });
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return outcome.has_value(); }, std::chrono::seconds(30)))
            << "the check ran on towards its deadline";
        EXPECT_EQ(outcome->kind, UpdateChecker::Outcome::Kind::failed);
        EXPECT_FALSE(outcome->timedOut);
        EXPECT_TRUE(outcome->error.contains("larger than")) << outcome->error.toStdString();
    }
}

// A signed feed that comes packed is read as it would be unpacked.
TEST_F(UpdateCheck, APackedFeedIsReadWhole)
{
    for (const char* encoding : {"gzip", "deflate"}) {
        SCOPED_TRACE(encoding);
        LocalHttpServer packed;
        packed.contentEncoding = encoding;
        packed.body = LocalHttpServer::encoded(feed("9.1.0", signing.privateKey), encoding);
        UpdateChecker checker(packed.url("/feed.json"), signing.publicKey, "1.4.0", "12");
        std::optional<UpdateChecker::Outcome> outcome;
        checker.checkForUpdates([&](const UpdateChecker::Outcome& o) { outcome = o; });
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return outcome.has_value(); }, std::chrono::seconds(30)));
        EXPECT_EQ(outcome->kind, UpdateChecker::Outcome::Kind::updateAvailable) << outcome->error.toStdString();
        EXPECT_EQ(outcome->feed.version, "9.1.0");
    }
}

TEST_F(UpdateCheck, WithoutAUsableKeyTheDownloadPageOpensInTheFallbackOrder)
{
    const struct {
        const char* what;
        AppConfig::InfoDictionary info;
    } unconfigured[] = {
        {"no key", {}},
        {"unexpanded key", {{key(AppInfoKey::updatePublicKey), "$(UPDATE_KEY)"}}},
        {"not a key", {{key(AppInfoKey::updatePublicKey), "c2hvcnQ="}, {key(AppInfoKey::updateFeedURL), "https://f.example/feed"}}},
        {"feed in clear text", {{key(AppInfoKey::updatePublicKey), QString::fromLatin1(signing.publicKey.toBase64())},
                                {key(AppInfoKey::updateFeedURL), "http://updates.example/feed"}}},
    };
    for (const auto& row : unconfigured) {
        SCOPED_TRACE(row.what);
        ScriptedAlert alerts;
        UpdateManager manager(row.info);
        manager.configure();
        EXPECT_EQ(manager.updaterController(), nullptr);

        // First success wins: the direct address, then the feed address, then
        // the download page once more.
        QStringList tried;
        QSet<QString> accepted{"https://feed.example/appcast"};
        const auto open = [&](const QString& address) { tried << address; return accepted.contains(address); };
        EXPECT_TRUE(manager.checkForUpdates(QString("https://direct.example/get"), QString("https://feed.example/appcast"), open));
        EXPECT_EQ(tried, (QStringList{"https://direct.example/get", "https://feed.example/appcast"}));

        // Nothing opens: the check without a key reports no failure of its
        // own, it tells its caller.
        tried.clear();
        EXPECT_FALSE(manager.checkForUpdates(QString(), std::nullopt, open));
        EXPECT_EQ(tried.size(), 1);  // the download page
        EXPECT_EQ(alerts.count(), 0) << alerts.last().messageText.toStdString();
    }
    EXPECT_EQ(server.requests, 0);
}

TEST_F(UpdateCheck, QuittingDuringACheckShowsNothing)
{
    server.body = feed("1.5.0", signing.privateKey);
    {
        UpdateManager manager(info());
        manager.configure();
        manager.checkForUpdates(std::nullopt, std::nullopt, [](const QString&) { return true; });
        ASSERT_TRUE(manager.updaterController()->isChecking());
    }
    TestEnvironment::waitFor([&] { return alerts.count() > 0; }, std::chrono::milliseconds(300));
    EXPECT_EQ(alerts.count(), 0);
}
