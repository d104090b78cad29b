/*
 * Checks which folder auto-save uses, given a path and a bookmark kept in a preferences file under
 * a temporary directory. Choosing a folder stores its path and, where the folder can be
 * bookmarked, a bookmark; resolving goes through the bookmark, renews it when it is stale, and
 * falls back to the path when it does not resolve. With no path chosen, the Desktop folder of the
 * test's home is used. The tests alter the folder or the stored bytes between choosing and
 * resolving, then compare the result, the settings and the log.
 */
#include "Utilities/SecurityScopedBookmarkManager.h"

#include "Core/AppSettings.h"
#include "Core/Logger.h"
#include "Platform/FolderBookmark.h"
#include "Platform/PreferencesStore.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QString logText()
{
    // The file is read directly from disk, so lines still queued in the logger have to be written
    // first.
    Logger::shared().waitForPendingWrites();
    QFile file(Logger::shared().getLogFileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class SecurityScopedBookmarkManagerTests : public ::testing::Test {
protected:
    // mkpath() also succeeds for a folder that exists, and a test may call this again to remake a
    // folder it has moved or removed.
    QString makeFolder(const QString& name)
    {
        const QString path = root.path() + '/' + name;
        QDir().mkpath(path);
        return path;
    }

    // Each member is built from the one above it, so this order must be kept. The directory comes
    // first and is therefore removed last, after the store that has its file there.
    QTemporaryDir root;
    PreferencesStore store{root.path() + "/preferences.json"};
    AppSettings settings{store};
    SecurityScopedBookmarkManager manager{settings};
};

}  // namespace

TEST_F(SecurityScopedBookmarkManagerTests, WithoutAChoiceTheDesktopIsUsedAndEmptyPathsCountAsNone)
{
    const QString desktop = TestEnvironment::homePath() + "/Desktop";
    EXPECT_EQ(manager.resolvedAutoSaveURL(), desktop);
    settings.setAutoSavePath(QString());
    EXPECT_EQ(manager.resolvedAutoSaveURL(), desktop);
    // The body's return value comes back to the caller, here as a string and in the next test as
    // an int.
    EXPECT_EQ(manager.withAutoSaveAccess([](const QString& folder) { return folder + "/x.png"; }), desktop + "/x.png");
}

TEST_F(SecurityScopedBookmarkManagerTests, ChosenFolderIsKeptAndHandedToTheBodyWithItsResult)
{
    const QString folder = makeFolder("Shots");
    manager.setAutoSaveLocation(folder);
    EXPECT_EQ(settings.autoSavePath(), folder);
    ASSERT_TRUE(settings.autoSavePathBookmark());
    EXPECT_EQ(manager.resolvedAutoSaveURL(), folder);

    EXPECT_EQ(manager.withAutoSaveAccess([](const QString& given) { return int(given.size()); }), int(folder.size()));
    // An exception thrown by the body must reach the caller unchanged, not be swallowed or turned
    // into a result.
    EXPECT_THROW(manager.withAutoSaveAccess([](const QString&) -> bool { throw std::runtime_error("disk full"); }),
                 std::runtime_error);
}

TEST_F(SecurityScopedBookmarkManagerTests, FolderMadeAgainUnderTheSameNameRenewsTheBookmark)
{
    const QString folder = makeFolder("Shots");
    manager.setAutoSaveLocation(folder);
    const QByteArray before = *settings.autoSavePathBookmark();
    QDir().mkpath(folder + "-holder");  // keeps the old inode number from being reused at once
    // The old folder is moved, not deleted, so it still exists when the new one is made. The path
    // is then the same but the folder behind it is another one.
    ASSERT_TRUE(QDir().rename(folder, folder + "-holder/old"));
    makeFolder("Shots");

    // Confirms the starting point: the old bookmark still resolves but counts as stale. Without
    // that, the renewal below would not be put to the test.
    ASSERT_TRUE(FolderBookmark::resolve(before)->isStale);
    EXPECT_EQ(manager.resolvedAutoSaveURL(), folder);
    const QByteArray after = *settings.autoSavePathBookmark();
    EXPECT_NE(after, before);
    EXPECT_FALSE(FolderBookmark::resolve(after)->isStale);
    EXPECT_EQ(settings.autoSavePath(), folder);
}

TEST_F(SecurityScopedBookmarkManagerTests, UnresolvableBookmarkFallsBackToTheStoredPathUnchecked)
{
    struct Case { const char* name; std::function<void(const QString& folder)> breakIt; };
    // Two ways to fail: the bookmark is intact but its folder is gone, or the folder is there but
    // the stored JSON breaks off before its closing brace.
    const Case cases[] = {
        {"folder removed", [](const QString& folder) { QDir(folder).removeRecursively(); }},
        {"damaged data", [this](const QString&) { settings.setAutoSavePathBookmark(QByteArray("{\"path\": 3")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = makeFolder("Gone");
        // Choosing the folder again gives each case a fresh bookmark, so the damage done by one
        // does not carry over to the next.
        manager.setAutoSaveLocation(folder);
        c.breakIt(folder);
        // Read after the damage, so in the second case it is the broken data itself that must be
        // left in place.
        const QByteArray stored = *settings.autoSavePathBookmark();
        // In the first case this folder no longer exists, yet its path is returned: the fallback
        // does not look at the disk.
        EXPECT_EQ(manager.resolvedAutoSaveURL(), folder);
        EXPECT_EQ(settings.autoSavePathBookmark(), stored) << "a failed resolve changes nothing";
        EXPECT_TRUE(logText().contains("Failed to resolve security-scoped bookmark: "));
    }
}

// When the new folder cannot be bookmarked, auto-save must follow the path the
// settings now show, not the previous folder's bookmark.
TEST_F(SecurityScopedBookmarkManagerTests, NewFolderThatCannotBeBookmarkedReplacesTheOldChoice)
{
    const QString old = makeFolder("Old");
    manager.setAutoSaveLocation(old);
    // This folder is never created, which is what makes bookmarking fail; its path is stored all
    // the same.
    const QString missing = root.path() + "/Not yet made";
    manager.setAutoSaveLocation(missing);

    EXPECT_EQ(settings.autoSavePath(), missing);
    EXPECT_FALSE(settings.autoSavePathBookmark());
    EXPECT_EQ(manager.resolvedAutoSaveURL(), missing);
    EXPECT_TRUE(logText().contains("Failed to create security-scoped bookmark: "));
}
