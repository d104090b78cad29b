// What the program's end waits for: closed captures still being written, on
// a disk that may be quick, slow or hung. It waits while their writes move,
// gives up on what stands still, and names every capture it drops.
#include "App/FinalWrites.h"

#include "Cache/CacheManager.h"
#include "Core/Logger.h"
#include "Platform/SerialQueue.h"
#include "support/ScriptedCacheDisk.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

QString logText()
{
    Logger::shared().waitForPendingWrites();
    QFile file(Logger::shared().getLogFileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString idString(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

class FinalWritesTest : public ::testing::Test {
protected:
    ~FinalWritesTest() override
    {
        holding = false;  // a write held to the end goes on
        cache.waitForPendingWrites();
    }

    // Closes a capture of `width` x `height` into the cache.
    CaptureMetadata close(int width = 320, int height = 200)
    {
        CaptureMetadata closed(GlobalRect(100, 100, width, height), 1);
        cache.save(closed, TestEnvironment::patternImage(width, height, 3), key);
        return closed;
    }
    bool onDisk(const CaptureMetadata& closed) const
    {
        return QFile::exists(folder.filePath(QStringLiteral("Cache/") + idString(closed.id) + QStringLiteral(".json")));
    }
    // The writes that start from now on wait while `holding`.
    void holdTheWrites()
    {
        holding = true;
        disk.setWriteGate([this] {
            while (holding)
                std::this_thread::sleep_for(5ms);
        });
    }

    QTemporaryDir folder;
    ScriptedCacheDisk disk;
    CacheManager cache{folder.filePath(QStringLiteral("Cache")), disk};
    const SymmetricKey key = SymmetricKey::generate();
    std::atomic<bool> holding = false;
};

}  // namespace

// A capture closed just before the end, on a disk that takes a moment: the
// end waits for it, and nothing is lost.
TEST_F(FinalWritesTest, TheEndWaitsForACaptureClosedJustBefore)
{
    disk.setWriteGate([] { std::this_thread::sleep_for(400ms); });
    const CaptureMetadata closed = close();
    FinalWrites ending(cache, {2s, 60s});
    ending.start();

    testing::internal::CaptureStderr();
    EXPECT_TRUE(ending.wait());
    ending.reportLost({});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(onDisk(closed)) << "the capture was not on disk when the end came";
    EXPECT_FALSE(logText().contains(QStringLiteral("A closed capture is lost")));
}

// A slow disk (a network home, a USB stick) or a busy processor takes a
// capture's write, or its compressing, for longer than the end waits for a
// write that stands still: while it moves, the end waits for it, and the
// capture is kept whole.
TEST_F(FinalWritesTest, AWriteThatMovesSlowlyIsWaitedForPastTheLimitForStillness)
{
    const struct {
        const char* name;
        std::chrono::milliseconds writePace;
        std::chrono::milliseconds compressPace;
    } disks[] = {{"a slow disk", 300ms, 0ms}, {"a slow processor", 0ms, 500ms}};
    for (const auto& slow : disks) {
        SCOPED_TRACE(slow.name);
        disk.setPace(slow.writePace, slow.compressPace);
        const CaptureMetadata closed = close(640, 480);
        FinalWrites ending(cache, {2s, 120s});
        ending.start();

        testing::internal::CaptureStderr();
        const bool written = ending.wait();
        ending.reportLost({});
        EXPECT_TRUE(written) << "gave up on a write that moved";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        disk.setPace(0ms, 0ms);
        EXPECT_TRUE(onDisk(closed));
        const auto restored = CacheManager(folder.filePath(QStringLiteral("Cache")), disk).restore(closed.id, key);
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored->image.convertToFormat(QImage::Format_ARGB32), TestEnvironment::patternImage(640, 480, 3));
    }
}

// Captures that are not on disk when the end comes are lost: each is named
// in the log, and the error output (which a desktop keeps in its own log)
// says how many. A write that stands still is given up once nothing it
// waits for has moved for a while, however busy the rest of the process
// is; a capture the keyring gave no key for is never written at all.
TEST_F(FinalWritesTest, CapturesNotOnDiskAtTheEndAreNamed)
{
    const struct {
        const char* name;
        bool keyWithheld;  // else the disk holds the write
        const char* why;
    } cases[] = {{"a write that stands still", false, "its write did not end before the program did: "},
                 {"no key from the keyring", true, "the keyring did not hand over the cache key: "}};
    for (const auto& lost : cases) {
        SCOPED_TRACE(lost.name);
        CaptureMetadata closed(GlobalRect(100, 100, 64, 40), 1);
        if (lost.keyWithheld) {
            cache.hold(closed, TestEnvironment::patternImage(64, 40, 4));
            cache.writeHeld([] { return std::optional<SymmetricKey>(); });
        } else {
            holdTheWrites();
            cache.save(closed, TestEnvironment::patternImage(64, 40, 4), key);
        }
        // Meanwhile the process writes and computes elsewhere: none of it
        // is the capture's.
        std::atomic<bool> busy = true;
        std::thread elsewhere([&busy, path = folder.filePath(QStringLiteral("elsewhere"))] {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            std::atomic<int> spun = 0;
            while (busy) {
                file.write(QByteArray(4096, 'x'));
                file.flush();
                for (int spin = 0; spin < 100000; ++spin)
                    spun.fetch_add(1, std::memory_order_relaxed);
            }
        });
        // The give-up names only what is still written, not other work
        // that has nothing left to write.
        const QRegularExpression gaveUp(QStringLiteral("Gave up waiting for closed captures to reach the disk after \\d+ s: "
                                                       "nothing moved for \\d+ s; still being written: the closed captures\n"));
        const qsizetype gaveUpBefore = logText().count(gaveUp);
        SerialQueue notes(QStringLiteral("notes"));
        FinalWrites ending(cache, {500ms, 30s});
        ending.alsoWaitFor(QStringLiteral("the open notes"), [&notes](std::chrono::milliseconds within) { return notes.drain(within); });
        ending.start();

        testing::internal::CaptureStderr();
        const bool written = ending.wait();
        ending.reportLost({});
        const std::string said = testing::internal::GetCapturedStderr();
        busy = false;
        elsewhere.join();
        EXPECT_EQ(written, lost.keyWithheld);
        if (!lost.keyWithheld) {
            EXPECT_EQ(logText().count(gaveUp), gaveUpBefore + 1)
                << "no give-up on the write that stood still naming it alone: " << logText().right(600).toStdString();
        }
        const QString named = QStringLiteral("A closed capture is lost, ") + QLatin1String(lost.why) + idString(closed.id);
        EXPECT_EQ(logText().count(named), 1) << logText().right(600).toStdString();
        EXPECT_EQ(said, "Pelloquin: 1 closed capture could not be written and is lost; the log names it.\n");
        holding = false;
        cache.clearAll();
    }
}
