/*
 * Exercises a queue that runs tasks one after another on its own thread, and the functions that
 * choose and secure the program's folders. The queue tests post work with async or sync, then use
 * drain or the destructor as the point after which results may be read. The folder tests compare
 * paths and permission bits on real folders, mostly temporary ones. Two of them change environment
 * variables, which belong to the whole process, so they save the old values first and put them
 * back at the end.
 */
#include "Platform/SerialQueue.h"
#include "Platform/XdgPaths.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <functional>

#include <unistd.h>
#include <vector>

TEST(SerialQueue, RunsTasksInOrderOnOneThread)
{
    SerialQueue queue("test");
    std::vector<int> order;
    // Atomic because the tasks write it from the queue's thread; `order` needs no lock, since it
    // is touched by one task at a time and read here only after drain has returned.
    std::atomic<bool> allOnQueue = true;
    for (int i = 0; i < 200; ++i)
        queue.async([&, i] {
            if (!queue.isCurrent())
                allOnQueue = false;
            order.push_back(i);
        });
    queue.drain();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_TRUE(allOnQueue);
    EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialQueue, SyncRunsInlineWhenAlreadyOnTheQueue)
{
    SerialQueue queue("test");
    int value = 0;
    // Were the inner sync queued, it would wait behind the outer task, which is itself waiting for
    // it, and neither would ever finish.
    queue.sync([&] { queue.sync([&] { value = 42; }); });
    EXPECT_EQ(value, 42);
}

TEST(SerialQueue, DestructorRunsWhatIsQueued)
{
    // Declared outside the block so that it outlives the queue, whose destructor still runs tasks
    // that refer to it.
    std::atomic<int> ran = 0;
    {
        SerialQueue queue("test");
        for (int i = 0; i < 50; ++i)
            queue.async([&] { ++ran; });
    }
    EXPECT_EQ(ran, 50);
}

TEST(XdgPaths, StayInsideTheTestHomeAndAreUserOnly)
{
    const QString home = TestEnvironment::homePath();
    ASSERT_FALSE(home.isEmpty());
    for (const QString& path : {XdgPaths::preferencesDir(), XdgPaths::logsDir(), XdgPaths::appDataDir(), XdgPaths::runtimeDir()})
        EXPECT_TRUE(path.startsWith(home)) << path.toStdString();
    EXPECT_TRUE(XdgPaths::preferencesDir().endsWith("/MorrowFell/Pelloquin"));
    EXPECT_TRUE(XdgPaths::logsDir().endsWith("/MorrowFell/Pelloquin/Logs"));

    ASSERT_TRUE(XdgPaths::ensureUserOnlyDir(XdgPaths::appDataDir()));
    // The mask keeps just the two read bits, so zero means that neither the group nor others can
    // list the folder.
    EXPECT_EQ(QFileInfo(XdgPaths::appDataDir()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST(XdgPaths, IgnoresRelativeVariables)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "relative/path");
    EXPECT_EQ(XdgPaths::dataHome(), qEnvironmentVariable("HOME") + "/.local/share");
    qputenv("XDG_DATA_HOME", saved);
}

TEST(SerialQueue, BoundedDrainGivesUpOnAStuckQueueAndSucceedsOnceItMoves)
{
    SerialQueue queue("test");
    // Idle: a look without waiting says so.
    EXPECT_TRUE(queue.drain(std::chrono::milliseconds(0)));
    std::atomic<bool> release = false;
    queue.async([&] {
        while (!release)
            std::this_thread::yield();
    });
    // The wait is bounded: a stuck queue cannot hold the caller.
    EXPECT_FALSE(queue.drain(std::chrono::milliseconds(50)));
    // A zero wait reports the state as it is: false here while the task spins, true above when
    // nothing was queued.
    EXPECT_FALSE(queue.drain(std::chrono::milliseconds(0)));
    release = true;
    EXPECT_TRUE(queue.drain(std::chrono::seconds(10)));
    EXPECT_TRUE(queue.drain(std::chrono::milliseconds(0)));
    // On the queue itself there is nothing ahead that could still run.
    bool inside = false;
    queue.sync([&] { inside = queue.drain(std::chrono::milliseconds(0)); });
    EXPECT_TRUE(inside);
}

// A folder under the temp folder may have been prepared by someone else: a
// link, a file or a folder another user owns is refused; ours is made 0700.
TEST(XdgPaths, PrivateFoldersAreRealUserOnlyFoldersOfOurs)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Neither `a` nor `a/b` exists yet, so the call has to create the parents as well.
    const QString fresh = root.filePath("a/b/fresh");
    ASSERT_TRUE(XdgPaths::ensurePrivateDir(fresh));
    EXPECT_EQ(QFileInfo(fresh).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);

    const QString loose = root.filePath("loose");
    ASSERT_TRUE(QDir().mkpath(loose));
    // Mode 0706: an existing folder of ours that is too open is tightened, not refused.
    QFile::setPermissions(loose, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::WriteOther | QFile::ReadOther);
    ASSERT_TRUE(XdgPaths::ensurePrivateDir(loose));
    EXPECT_EQ(QFileInfo(loose).permissions() & (QFile::WriteOther | QFile::ReadOther), 0);

    const QString link = root.filePath("link");
    // The target has just passed the same check, so the refusal can come only from the link
    // itself.
    ASSERT_TRUE(QFile::link(fresh, link));
    EXPECT_FALSE(XdgPaths::ensurePrivateDir(link));
    const QString file = root.filePath("file");
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(XdgPaths::ensurePrivateDir(file));
    // Skipped where this user owns the root folder, since the call tightens folders of ours and
    // could change the mode of "/" itself.
    if (::getuid() != 0 && QFileInfo("/").ownerId() != ::getuid())
        EXPECT_FALSE(XdgPaths::ensurePrivateDir("/")) << "a folder of another user";

    EXPECT_EQ(XdgPaths::privateRuntimeDir(), qEnvironmentVariable("XDG_RUNTIME_DIR") + "/pelloquin");
    EXPECT_TRUE(QFileInfo(XdgPaths::privateRuntimeDir()).isDir());
}

// Without XDG_RUNTIME_DIR the socket folder in the shared temporary folder is
// used only when it is ours alone; anything else there may be someone's trap.
TEST(XdgPaths, RuntimeFallbackIsUsedOnlyWhenPrivate)
{
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTemp = qgetenv("TMPDIR");
    QTemporaryDir temp;
    QTemporaryDir open;
    // Qt's permission flags are hexadecimal digits, so 0x7777 grants read, write and execute to
    // everyone.
    QFile::setPermissions(open.path(), QFileDevice::Permissions(0x7777));
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const QString fallback = temp.path() + QStringLiteral("/pelloquin-runtime-%1").arg(::getuid());
    const QString own = XdgPaths::cacheHome() + QStringLiteral("/pelloquin-runtime");

    struct Case {
        const char* name;
        std::function<void()> prepare;
        // False means the folder under cacheHome is expected. A world-writable fallback is passed
        // over even though it is ours, whereas ensurePrivateDir would tighten it.
        bool usesFallback;
    };
    const Case cases[] = {
        {"absent: made user-only", [] {}, true},
        {"ours, 0700", [&] { QDir().mkpath(fallback); QFile::setPermissions(fallback, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); }, true},
        {"ours, world-writable", [&] { QDir().mkpath(fallback); QFile::setPermissions(fallback, QFileDevice::Permissions(0x7777)); }, false},
        {"a link to an open folder", [&] { QFile::link(open.path(), fallback); }, false},
        {"another user's", [&] {
             QDir().mkpath(fallback);
             QFile::setPermissions(fallback, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
             // Only root can give a folder away. For an ordinary user it stays ours with mode
             // 0700, so the fallback is expected after all.
             if (::getuid() == 0)
                 ASSERT_EQ(::chown(QFile::encodeName(fallback).constData(), 65534, 65534), 0);
         }, ::getuid() != 0},
    };
    for (const Case& c : cases) {
        // Removes a link left by the previous case before the recursive removal, which would
        // otherwise follow it and empty the folder it points to.
        QFile::remove(fallback);
        QDir(fallback).removeRecursively();
        c.prepare();
        const QString chosen = XdgPaths::runtimeDir();
        EXPECT_EQ(chosen, c.usesFallback ? fallback : own) << c.name;
        EXPECT_TRUE(XdgPaths::isPrivateDir(chosen)) << c.name;
    }
    QFile::remove(fallback);
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("TMPDIR", savedTemp);
}
