// Runs on the test desktop, whose private session bus carries an unlocked
// gnome-keyring: the key lives in the Secret Service and no key file appears.
#include "Platform/KeyringCacheKeySource.h"

#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

const char* const noKeyring = "no keyring runs on this desktop: scripts/with-desktop starts gnome-keyring-daemon, from "
                              "the Debian package gnome-keyring (scripts/install-deps installs it)";

}  // namespace

TEST(KeyringCacheKeySourceX11Tests, KeyIsKeptInTheSecretServiceAcrossLaunches)
{
    // The test desktop starts a keyring (scripts/install-deps installs it):
    // the key must come from the Secret Service, never a silent fall-back.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("GNOME_KEYRING_CONTROL")) << noKeyring;
    QTemporaryDir folder;
    KeyringCacheKeySource::Options options;
    options.keyFilePath = folder.path() + "/cache.key";
    options.timeout = std::chrono::seconds(10);

    KeyringCacheKeySource first(options);
    const std::optional<SymmetricKey> answered = first.cacheKey();
    ASSERT_TRUE(answered.has_value()) << "the Secret Service gave no key";
    ASSERT_EQ(first.origin(), KeyringCacheKeySource::Origin::secretService);
    const SymmetricKey key = *answered;
    EXPECT_FALSE(QFileInfo::exists(options.keyFilePath));

    KeyringCacheKeySource nextLaunch(options);
    EXPECT_TRUE(nextLaunch.cacheKey() == key);
    EXPECT_EQ(nextLaunch.origin(), KeyringCacheKeySource::Origin::secretService);

    // The stored secret is the key, readable by the desktop's own tool.
    bool ok = false;
    const QByteArray stored = TestEnvironment::runProgram("secret-tool", {"lookup", "purpose", "capture-cache"}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(QByteArray::fromBase64(stored.trimmed()), key.bytes());
}

namespace {

bool clearKeyring()
{
    bool ok = false;
    TestEnvironment::runProgram("secret-tool", {"clear", "purpose", "capture-cache"}, &ok);
    return ok;
}

}  // namespace

// A start whose keyring answers too late gets no key (its captures wait in
// memory) and makes no key file: a file of its own would win over the
// keyring from then on and leave every capture sealed before unreadable.
// The keyring's key stays the key.
TEST(KeyringCacheKeySourceX11Tests, ASlowKeyringNeverGetsACompetingKey)
{
    ASSERT_TRUE(clearKeyring()) << noKeyring;
    QTemporaryDir folder;
    KeyringCacheKeySource::Options options;
    options.keyFilePath = folder.path() + "/cache.key";
    options.timeout = std::chrono::seconds(10);
    KeyringCacheKeySource first(options);
    const std::optional<SymmetricKey> key = first.cacheKey();
    ASSERT_TRUE(key);
    ASSERT_EQ(first.origin(), KeyringCacheKeySource::Origin::secretService);

    KeyringCacheKeySource::Options impatient = options;
    impatient.timeout = std::chrono::milliseconds(1);
    KeyringCacheKeySource slow(impatient);
    EXPECT_FALSE(slow.cacheKey());
    EXPECT_FALSE(QFileInfo::exists(options.keyFilePath));

    EXPECT_TRUE(KeyringCacheKeySource(options).cacheKey() == *key);
}

// A key file made where no keyring ran moves into the keyring once one runs,
// so the captures it sealed stay readable and one key seals from then on.
TEST(KeyringCacheKeySourceX11Tests, AKeyFileMovesIntoTheKeyringOnceOneRuns)
{
    ASSERT_TRUE(clearKeyring()) << noKeyring;
    QTemporaryDir folder;
    KeyringCacheKeySource::Options fileOnly;
    fileOnly.keyFilePath = folder.path() + "/cache.key";
    fileOnly.useSecretService = false;
    const std::optional<SymmetricKey> fileKey = KeyringCacheKeySource(fileOnly).cacheKey();
    ASSERT_TRUE(fileKey);
    ASSERT_TRUE(QFileInfo::exists(fileOnly.keyFilePath));

    KeyringCacheKeySource::Options options = fileOnly;
    options.useSecretService = true;
    options.timeout = std::chrono::seconds(10);
    KeyringCacheKeySource source(options);
    EXPECT_TRUE(source.cacheKey() == *fileKey);
    EXPECT_EQ(source.origin(), KeyringCacheKeySource::Origin::secretService);
    EXPECT_FALSE(QFileInfo::exists(fileOnly.keyFilePath));
    bool ok = false;
    const QByteArray stored = TestEnvironment::runProgram("secret-tool", {"lookup", "purpose", "capture-cache"}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(QByteArray::fromBase64(stored.trimmed()), fileKey->bytes());
}
