/*
 * Checks which update announcements are accepted and which count as newer than the running
 * program. The signing tests follow one path: JSON bytes are signed, bound to their signature in a
 * single document, then verified and parsed with a public key. One test builds that document in
 * memory and another gets it from the release script, so both producers are held to the same
 * reader. The version comparison works on feeds filled in by hand and needs no key.
 */
#include "Platform/UpdateSignature.h"
#include "Utilities/UpdateFeed.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The returned bytes are what gets signed, so a caller must hand the same array to both sign and
// signedDocument. The default build and page and the fixed notes are asserted after parsing;
// change them together with those checks.
QByteArray announcement(const QString& version, const QString& build = "7",
                        const QString& page = "https://downloads.example/pelloquin")
{
    return QJsonDocument(QJsonObject{{"version", version}, {"build", build}, {"downloadPage", page}, {"notes", "Faster."}})
        .toJson(QJsonDocument::Compact);
}

}  // namespace

TEST(UpdateFeed, OnlyAFeedSignedWithTheBuildsKeyIsBelieved)
{
    const UpdateSignature::KeyPair key = UpdateSignature::generateKeyPair();
    const UpdateSignature::KeyPair other = UpdateSignature::generateKeyPair();
    ASSERT_EQ(key.publicKey.size(), UpdateSignature::publicKeySize);
    const QByteArray text = announcement("2.0.1");

    const auto feed = UpdateFeed::fromSignedDocument(UpdateFeed::signedDocument(text, UpdateSignature::sign(text, key.privateKey)), key.publicKey);
    ASSERT_TRUE(feed) << feed.error().toStdString();
    EXPECT_EQ(feed->version, "2.0.1");
    EXPECT_EQ(feed->build, "7");
    EXPECT_EQ(feed->downloadPage, QUrl("https://downloads.example/pelloquin"));
    EXPECT_EQ(feed->notes, "Faster.");

    // The edit turns 2.0.1 into 9.0.1 and leaves the JSON well formed, so the refusal has to come
    // from the signature, which was made over the unedited text.
    QByteArray tampered = text;
    tampered.replace("2.0.1", "9.0.1");
    const struct {
        const char* what;
        QByteArray document;
    } refused[] = {
        {"another key's signature", UpdateFeed::signedDocument(text, UpdateSignature::sign(text, other.privateKey))},
        {"a changed announcement", UpdateFeed::signedDocument(tampered, UpdateSignature::sign(text, key.privateKey))},
        {"no signature", UpdateFeed::signedDocument(text, {})},
        {"not JSON", "<rss/>"},
        {"plain announcement", text},
        {"oversized", QByteArray(UpdateFeed::maxDocumentSize + 1, ' ')},
    };
    for (const auto& row : refused)
        EXPECT_FALSE(UpdateFeed::fromSignedDocument(row.document, key.publicKey)) << row.what;

    // Even a signed feed must name a version; a page that is not a web page is dropped.
    const QByteArray noVersion = announcement("next");
    // The right key signs this one, so the signature holds and the refusal comes from "next",
    // which has no number to compare.
    EXPECT_FALSE(UpdateFeed::fromSignedDocument(UpdateFeed::signedDocument(noVersion, UpdateSignature::sign(noVersion, key.privateKey)), key.publicKey));
    const QByteArray filePage = announcement("2.0", "1", "file:///etc/passwd");
    const auto withFilePage = UpdateFeed::fromSignedDocument(UpdateFeed::signedDocument(filePage, UpdateSignature::sign(filePage, key.privateKey)), key.publicKey);
    ASSERT_TRUE(withFilePage);
    EXPECT_TRUE(withFilePage->downloadPage.isEmpty());
}

TEST(UpdateFeed, ComparesVersionsNumberByNumberThenBuilds)
{
    // The build decides only when the versions tie: 0.9 build 99 loses to 1.0.0 build 1, while 2
    // with no build beats 1.99.99 build 500. In the first row 10 beats 9, although as text "1.10"
    // sorts before "1.9".
    const struct {
        const char* feedVersion;
        const char* feedBuild;
        const char* current;
        const char* currentBuild;
        bool newer;
    } table[] = {
        {"1.10", "", "1.9", "1", true},      // numbers, not text
        {"1.0", "", "1", "1", false},        // missing parts are zero
        {"1.0.0", "2", "1.0.0", "1", true},  // same version, later build
        {"1.0.0", "1", "1.0.0", "1", false},
        {"1.0.0", "10", "1.0.0", "9", true},
        {"0.9", "99", "1.0.0", "1", false},
        {"2", "", "1.99.99", "500", true},
    };
    for (const auto& row : table) {
        UpdateFeed feed;
        feed.version = row.feedVersion;
        feed.build = row.feedBuild;
        EXPECT_EQ(feed.isNewerThan(row.current, row.currentBuild), row.newer)
            << row.feedVersion << "+" << row.feedBuild << " vs " << row.current << "+" << row.currentBuild;
    }
}

// The release script's feed is one the program believes, and only with the
// script's own key.
TEST(UpdateFeed, TheSigningScriptsFeedVerifies)
{
    ASSERT_FALSE(QStandardPaths::findExecutable("openssl").isEmpty())
        << "openssl is not installed: install the Debian package openssl (scripts/install-deps does)";
    // The folder and the private key in it are deleted when the test ends.
    QTemporaryDir folder;
    const QString script = TestEnvironment::sourceDir() + "/scripts/sign-update-feed";
    const QString key = folder.filePath("key.pem");
    bool ok = false;
    // With --new-key the script writes the private key to the given path and prints the public key
    // as base64; trimming drops the line end before decoding.
    const QByteArray publicKey = QByteArray::fromBase64(TestEnvironment::runProgram(script, {"--new-key", key}, &ok).trimmed());
    ASSERT_TRUE(ok);
    // The mask is zero only when both bits are clear: mode 0600 passes, 0640 leaves ReadGroup set
    // and fails.
    EXPECT_EQ(QFileInfo(key).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0) << "the private key is readable by others";
    QFile announcement(folder.filePath("announcement.json"));
    ASSERT_TRUE(announcement.open(QIODevice::WriteOnly));
    // Build and notes are left out here, so the feed has to be accepted without them.
    announcement.write(R"({"version": "3.1.4", "downloadPage": "https://downloads.example/pelloquin"})");
    // QFile buffers writes, so the file must be closed before the script reads it.
    announcement.close();

    const QByteArray document = TestEnvironment::runProgram(script, {key, announcement.fileName()}, &ok);
    ASSERT_TRUE(ok);
    const auto feed = UpdateFeed::fromSignedDocument(document, publicKey);
    ASSERT_TRUE(feed) << feed.error().toStdString() << "\n" << document.toStdString();
    EXPECT_EQ(feed->version, "3.1.4");
    EXPECT_FALSE(UpdateFeed::fromSignedDocument(document, UpdateSignature::generateKeyPair().publicKey));
    // An existing key is never overwritten.
    TestEnvironment::runProgram(script, {"--new-key", key}, &ok);
    // The signing run left ok true, so it is false here only if the second --new-key run reported
    // failure.
    EXPECT_FALSE(ok);
}
