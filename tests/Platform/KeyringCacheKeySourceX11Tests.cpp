// Runs on the test desktop, whose private session bus carries an unlocked
// gnome-keyring: the key lives in the Secret Service and no key file appears.
#include "Platform/KeyringCacheKeySource.h"

#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(KeyringCacheKeySourceX11Tests, KeyIsKeptInTheSecretServiceAcrossLaunches)
{
    // The test desktop starts a keyring wherever one is installed; only a
    // machine without any keyring daemon may skip. Everywhere else the key
    // must come from the Secret Service, never a silent fall-back.
    if (qEnvironmentVariableIsEmpty("GNOME_KEYRING_CONTROL"))
        GTEST_SKIP() << "no keyring daemon runs on this desktop";
    QTemporaryDir folder;
    KeyringCacheKeySource::Options options;
    options.keyFilePath = folder.path() + "/cache.key";
    options.timeout = std::chrono::seconds(10);

    KeyringCacheKeySource first(options);
    const SymmetricKey key = first.cacheKey();
    ASSERT_EQ(first.origin(), KeyringCacheKeySource::Origin::secretService);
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
