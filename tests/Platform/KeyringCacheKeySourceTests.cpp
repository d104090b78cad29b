/*
 * Follows the cache key through its fallbacks when no keyring answers: read from or written to a
 * key file, held in memory when no file can be made, or withheld while a session bus stays silent.
 * A second source object on the same path plays the next start of the program, so equal keys show
 * that the key was really stored. The tests that change the session bus address put it back at the
 * end, because the environment is shared by the whole process.
 */
#include "Platform/KeyringCacheKeySource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// With the Secret Service switched off, the outcome depends on the path alone and not on the
// desktop running the test.
KeyringCacheKeySource::Options fileOnly(const QString& path)
{
    KeyringCacheKeySource::Options options;
    options.keyFilePath = path;
    options.useSecretService = false;
    return options;
}

mode_t modeOf(const QString& path)
{
    // The zeroed struct makes a failed stat() read as mode 0, which matches none of the expected
    // modes.
    struct stat info {};
    stat(QFile::encodeName(path).constData(), &info);
    // The mask drops the file type bits, so 0100600 for a regular file becomes 0600.
    return info.st_mode & 0777;
}

}  // namespace

TEST(KeyringCacheKeySourceTests, KeyFileIsMadeOnceUserOnlyAndReadByLaterStarts)
{
    QTemporaryDir folder;
    // Neither folder in this path exists yet, so the source has to create them before it can write
    // the file.
    const QString path = folder.path() + "/data/Pelloquin/cache.key";

    KeyringCacheKeySource first(fileOnly(path));
    const SymmetricKey key = *first.cacheKey();
    EXPECT_EQ(key.bitCount(), 256);
    EXPECT_EQ(first.origin(), KeyringCacheKeySource::Origin::keyFile);
    EXPECT_TRUE(first.cacheKey() == key);
    EXPECT_EQ(modeOf(path), mode_t(0600));
    EXPECT_EQ(modeOf(QFileInfo(path).absolutePath()), mode_t(0700));
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files).size(), 1) << "temporary left behind";

    KeyringCacheKeySource nextLaunch(fileOnly(path));
    EXPECT_TRUE(nextLaunch.cacheKey() == key);
}

TEST(KeyringCacheKeySourceTests, DamagedKeyFileIsReplacedWithAWorkingKey)
{
    QTemporaryDir folder;
    const QString path = folder.path() + "/cache.key";
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Nine bytes cannot hold a 256-bit key, which needs 32.
    damaged.write("too short");
    damaged.close();

    KeyringCacheKeySource source(fileOnly(path));
    const SymmetricKey key = *source.cacheKey();
    EXPECT_EQ(source.origin(), KeyringCacheKeySource::Origin::keyFile);
    // Only a key written over the damaged file can reach this second source.
    KeyringCacheKeySource nextLaunch(fileOnly(path));
    EXPECT_TRUE(nextLaunch.cacheKey() == key);
}

// Where no Secret Service runs, the key file made earlier stays the key.
TEST(KeyringCacheKeySourceTests, AKeyFileStaysTheKeyWhileNoKeyringRuns)
{
    QTemporaryDir folder;
    const QString path = folder.path() + "/cache.key";
    const SymmetricKey fileKey = *KeyringCacheKeySource(fileOnly(path)).cacheKey();

    const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    KeyringCacheKeySource::Options options;
    options.keyFilePath = path;
    KeyringCacheKeySource source(options);
    EXPECT_TRUE(source.cacheKey() == fileKey);
    EXPECT_EQ(source.origin(), KeyringCacheKeySource::Origin::keyFile);
    qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
}

TEST(KeyringCacheKeySourceTests, NowhereToKeepAKeyStillGivesOneForThisSession)
{
    QTemporaryDir folder;
    // A plain file in the place of the parent folder makes creating the key file fail whatever
    // rights the user has, which removed permissions would not do for root.
    QFile plainFile(folder.path() + "/not-a-folder");
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    KeyringCacheKeySource source(fileOnly(plainFile.fileName() + "/cache.key"));
    const SymmetricKey key = *source.cacheKey();
    EXPECT_EQ(source.origin(), KeyringCacheKeySource::Origin::memoryOnly);
    // Nothing was stored, so the source must remember the key it made and not make a new one for
    // each call.
    EXPECT_TRUE(source.cacheKey() == key) << "the session's key changed";
}

// A bus that accepts the connection and then never says a word may carry a
// keyring that holds the key: the key source gives up at its deadline with no
// key, and never makes a key file that would compete with the keyring's.
TEST(KeyringCacheKeySourceTests, SilentSessionBusGivesNoKeyAndMakesNoKeyFile)
{
    QTemporaryDir folder;
    QLocalServer silentBus;
    // The server listens, so a client can connect, but nothing here ever reads or replies.
    ASSERT_TRUE(silentBus.listen(folder.path() + "/bus"));
    const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(silentBus.fullServerName()));

    KeyringCacheKeySource::Options options;
    options.keyFilePath = folder.path() + "/cache.key";
    // A short deadline keeps the test quick, as each attempt on the silent bus may use all of it.
    options.timeout = std::chrono::milliseconds(300);
    KeyringCacheKeySource source(options);
    EXPECT_FALSE(source.cacheKey());
    EXPECT_FALSE(source.origin());
    EXPECT_FALSE(QFileInfo::exists(options.keyFilePath));

    // A key file made where no keyring was ever found stays the key meanwhile.
    const SymmetricKey fileKey = *KeyringCacheKeySource(fileOnly(options.keyFilePath)).cacheKey();
    // Same options and same silent bus as the attempt that gave no key: the key file now present
    // makes the difference.
    EXPECT_TRUE(KeyringCacheKeySource(options).cacheKey() == fileKey);

    qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
}
