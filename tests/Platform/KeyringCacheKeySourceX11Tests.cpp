// Runs on the test desktop, whose private session bus carries an unlocked
// gnome-keyring: the key lives in the Secret Service and no key file appears.
#include "Platform/KeyringCacheKeySource.h"

#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(KeyringCacheKeySourceX11Tests, KeyIsKeptInTheSecretServiceAcrossLaunches)
{
    if (qEnvironmentVariableIsEmpty("GNOME_KEYRING_CONTROL") && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no keyring on this desktop";
    QTemporaryDir folder;
    KeyringCacheKeySource::Options options;
    options.keyFilePath = folder.path() + "/cache.key";
    options.timeout = std::chrono::seconds(10);

    KeyringCacheKeySource first(options);
    const SymmetricKey key = first.cacheKey();
    if (first.origin() != KeyringCacheKeySource::Origin::secretService)
        GTEST_SKIP() << "the Secret Service did not answer on this desktop";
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
