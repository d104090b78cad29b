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

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QString key(AppInfoKey k)
{
    return AppInfoKeys::toString(k);
}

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

    // Runs a check the way the delegate does and waits for its dialog.
    void check(UpdateManager& manager)
    {
        const int before = alerts.count();
        QList<QString> fallbackOpened;
        manager.checkForUpdates(QString("https://fallback.example/download"), QString(),
                                [&](const QString& address) { fallbackOpened << address; return true; });
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return alerts.count() > before; }, std::chrono::seconds(10)))
            << "no dialog after the check";
        EXPECT_TRUE(fallbackOpened.isEmpty()) << "a configured updater never opens the browser by itself";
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
    check(manager);
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(server.lastRequestLine, "GET /feed.json HTTP/1.1");
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts.last().messageText, "A New Version of Pelloquin Is Available");
    EXPECT_TRUE(alerts.last().informativeText.contains("1.5.0"));
    EXPECT_TRUE(alerts.last().informativeText.contains("1.4.0"));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl("https://downloads.example/pelloquin/1.5.0")});

    // "Later" opens nothing.
    alerts.answer(1);
    check(manager);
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
        check(manager);
        EXPECT_EQ(alerts.last().messageText, row.dialog);
    }
    for (const auto& shown : alerts.shown())
        EXPECT_NE(shown.messageText, "A New Version of Pelloquin Is Available");
    EXPECT_TRUE(opener.opened.isEmpty());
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
