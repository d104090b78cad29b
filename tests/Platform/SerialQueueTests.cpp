#include "Platform/SerialQueue.h"
#include "Platform/XdgPaths.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

TEST(SerialQueue, RunsTasksInOrderOnOneThread)
{
    SerialQueue queue("test");
    std::vector<int> order;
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
    queue.sync([&] { queue.sync([&] { value = 42; }); });
    EXPECT_EQ(value, 42);
}

TEST(SerialQueue, DestructorRunsWhatIsQueued)
{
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
    EXPECT_EQ(QFileInfo(XdgPaths::appDataDir()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST(XdgPaths, IgnoresRelativeVariables)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "relative/path");
    EXPECT_EQ(XdgPaths::dataHome(), qEnvironmentVariable("HOME") + "/.local/share");
    qputenv("XDG_DATA_HOME", saved);
}
