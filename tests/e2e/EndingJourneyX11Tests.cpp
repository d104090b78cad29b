// How the program ends when the session does: SIGTERM right after a capture is
// closed still leaves that capture in the cache, and the program ends
// through its own teardown, log flushed; a disk that takes the write slowly
// is waited for while it moves, and one that stands still or does not answer
// at all is given up within the limit. Killed outright (kill -9) as soon as a
// closed capture's record is on disk, the capture is whole. A capture that
// is not on disk when the program ends (a full disk, a write given up) is
// named as lost, in the log and on the terminal's error output, which a
// desktop keeps in its own log.
#include "support/FullDisk.h"
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <csignal>

using namespace Journey;

namespace {

class EndingJourney : public JourneyTest {
protected:
    // The library that, loaded into the program, stands for a disk that
    // stalls or crawls (tests/support/preload).
    static QString stallingDisk() { return TestEnvironment::binaryDir() + QStringLiteral("/tests/libpelloquin_stalling_disk.so"); }

    QString dataFolder() const { return profilePath() + QStringLiteral("/.local/share/Pelloquin"); }
    QString cacheFolder() const { return dataFolder() + QStringLiteral("/Cache"); }
    QStringList cachedRecords() const { return QDir(cacheFolder()).entryList({QStringLiteral("*.json")}, QDir::Files); }

    // Starts the program with the calls on `folder` behaving as `calls`
    // says while `stall` exists (see the library), pins a capture of a
    // picture (pattern `seed`), creates `stall` and closes the capture.
    void closeACaptureOntoAStalledDisk(const QString& stall, int seed, const QString& folder, const QString& calls = QStringLiteral("writes"),
                                       int bytesPerSecond = 0)
    {
        const QImage page = TestEnvironment::patternImage(600, 400, seed);
        PictureWindow window(page, QPoint(200, 150));
        ASSERT_TRUE(window.showAndWait());
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("LD_PRELOAD"), stallingDisk());
        extra.insert(QStringLiteral("PELLOQUIN_STALLING_DISK"), stall);
        extra.insert(QStringLiteral("PELLOQUIN_STALLING_FOLDER"), folder);
        extra.insert(QStringLiteral("PELLOQUIN_STALLING_CALLS"), calls);
        extra.insert(QStringLiteral("PELLOQUIN_STALLING_RATE"), QString::number(bytesPerSecond));
        startReadyProgram({}, extra);

        ASSERT_TRUE(startCaptureByHotkey());
        const QRect area(window.pos(), page.size());
        ASSERT_TRUE(dragAndPin(area));
        window.hide();
        ASSERT_TRUE(pressCapture(area)) << "pressing the capture did not give it the keyboard";
        ASSERT_TRUE(QFile(stall).open(QIODevice::WriteOnly));
        ASSERT_TRUE(pressKeys(QStringLiteral("super+w")));
        ASSERT_TRUE(waitForLog(QStringLiteral("Overlay closed, remaining overlays: 0")));
    }

    // The identifiers of the captures the log names as lost, as often as it names them.
    QStringList capturesNamedLost() const
    {
        static const QRegularExpression lost(QStringLiteral("\\[ERROR\\].*A closed capture is lost, .*: ([0-9A-F-]{36})\\b"));
        QStringList named;
        for (auto match = lost.globalMatch(logText()); match.hasNext();)
            named << match.next().captured(1);
        return named;
    }
};

}  // namespace

// SIGTERM right after a capture is closed ends the program through its own
// teardown, with the capture (still being written then) kept for the next
// start.
TEST_F(EndingJourney, SigtermRightAfterACloseKeepsTheCapture)
{
    writePreferences(setUpDone());
    const QImage page = TestEnvironment::patternImage(1200, 800, 3);
    PictureWindow window(page, QPoint(200, 150));
    ASSERT_TRUE(window.showAndWait());
    startReadyProgram();

    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(window.pos(), page.size());
    ASSERT_TRUE(dragAndPin(area));
    window.hide();  // it lies above every managed window, the capture too
    ASSERT_TRUE(pressCapture(area)) << "pressing the capture did not give it the keyboard";
    ASSERT_TRUE(pressKeys(QStringLiteral("super+w")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Overlay closed, remaining overlays: 0")));
    ASSERT_EQ(::kill(pid_t(pid()), SIGTERM), 0);

    ASSERT_TRUE(TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 20s));
    EXPECT_EQ(program()->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program()->exitCode(), 0);
    EXPECT_EQ(cachedRecords().size(), 1);
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("Termination signal 15 received"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("App Terminating")));
    EXPECT_TRUE(log.contains(QStringLiteral("Cached screenshot: ")));

    // The next start brings it back.
    startProgram();
    ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully"), 2));
    ASSERT_TRUE(pressKeys(QStringLiteral("super+z")));
    EXPECT_TRUE(waitForLog(QStringLiteral("Restored screenshot: ")));
}

// A disk that stalls for a moment at logout: the ending waits for the
// capture closed just before, its windows gone, and the process ends once
// the capture is on disk, cleanly, never exiting under the write.
TEST_F(EndingJourney, SigtermWhileTheDiskStallsEndsCleanlyOnceTheCaptureIsWritten)
{
    writePreferences(setUpDone());
    const QString stall = profilePath() + QStringLiteral("/disk-stalls");
    ASSERT_NO_FATAL_FAILURE(closeACaptureOntoAStalledDisk(stall, 4, cacheFolder()));
    ASSERT_EQ(::kill(pid_t(pid()), SIGTERM), 0);

    ASSERT_TRUE(waitForLog(QStringLiteral("Waiting for closed captures to reach the disk before ending"), 1, 10s))
        << "the ending did not wait for the stalled write";
    // The windows go, so the session is not held up by them; the process
    // stays, the capture in its memory, until the disk takes it.
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowsOf(pid()).isEmpty(); }, 10s)) << "the windows stay";
    EXPECT_EQ(program()->state(), QProcess::Running) << "ended with the capture still unwritten";
    EXPECT_TRUE(cachedRecords().isEmpty());

    // The disk comes back.
    ASSERT_TRUE(QFile::remove(stall));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 20s));
    EXPECT_EQ(program()->exitStatus(), QProcess::NormalExit) << "crashed at its end";
    EXPECT_EQ(program()->exitCode(), 0);
    EXPECT_EQ(cachedRecords().size(), 1) << "the capture was lost";
    EXPECT_TRUE(logText().contains(QStringLiteral("Cached screenshot: ")));
}

struct StandingDisk {
    const char* name;
    const char* calls;     // which calls stand still (see the library)
    bool wholeDataFolder;  // else the cache folder only
};

void PrintTo(const StandingDisk& disk, std::ostream* out)
{
    *out << disk.name;
}

class EndingOnAStandingDisk : public EndingJourney, public ::testing::WithParamInterface<StandingDisk> {};

// A disk that never takes the write: the cache's writes held (a folder
// removed, a disk that refuses them), or the data folder's disk not
// answering at all (a network home gone, a frozen file system), where the
// teardown itself writes. The ending gives up within its limit, without
// crashing under the write; the capture it drops is named in the log and
// counted on the error output. A start while the disk still holds the
// ended program's stuck calls (and with them its open files) comes up at
// once: the profile's lock and the hand-over socket went with the program.
TEST_P(EndingOnAStandingDisk, SigtermWhileTheDiskNeverTakesTheWriteEndsWithinItsLimit)
{
    writePreferences(setUpDone());
    keepErrorOutput();
    const QString stall = profilePath() + QStringLiteral("/disk-refuses");
    ASSERT_NO_FATAL_FAILURE(closeACaptureOntoAStalledDisk(stall, 6, GetParam().wholeDataFolder ? dataFolder() : cacheFolder(),
                                                          QLatin1String(GetParam().calls)));
    const auto letTheDiskGo = qScopeGuard([&] { QFile::remove(stall); });
    ASSERT_EQ(::kill(pid_t(pid()), SIGTERM), 0);

    // The ending's limit: twenty seconds without progress; more on a busy machine.
    const bool ended = TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 60s);
    ASSERT_TRUE(ended) << "still ending a minute after SIGTERM";
    EXPECT_EQ(program()->exitStatus(), QProcess::NormalExit) << "crashed at its end";
    EXPECT_TRUE(logText().contains(QStringLiteral("Gave up waiting for closed captures to reach the disk")));
    EXPECT_EQ(capturesNamedLost().size(), 1) << logText().right(3000).toStdString();
    EXPECT_TRUE(errorOutput().contains(QStringLiteral("1 closed capture could not be written and is lost")))
        << "error output: " << errorOutput().toStdString();
    EXPECT_TRUE(cachedRecords().isEmpty());

    // The disk still holds: a new start (on a disk that answers it) runs.
    startProgram();
    EXPECT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully"), 2))
        << "the next start did not come up";
}

INSTANTIATE_TEST_SUITE_P(Disks, EndingOnAStandingDisk,
                         ::testing::Values(StandingDisk{"CacheWritesHeld", "writes", false},
                                           StandingDisk{"DataFolderGone", "all", true}),
                         [](const ::testing::TestParamInfo<StandingDisk>& disk) { return std::string(disk.param.name); });

// The log's own disk not answering at the end (its folder on a disk of its
// own that hangs) holds up nothing: the process ends without waiting for the
// last lines of its log.
TEST_F(EndingJourney, SigtermWhileTheLogsDiskDoesNotAnswerStillEnds)
{
    writePreferences(setUpDone());
    const QString stall = profilePath() + QStringLiteral("/log-disk-gone");
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("LD_PRELOAD"), stallingDisk());
    extra.insert(QStringLiteral("PELLOQUIN_STALLING_DISK"), stall);
    extra.insert(QStringLiteral("PELLOQUIN_STALLING_FOLDER"), QFileInfo(logPath()).absolutePath());
    extra.insert(QStringLiteral("PELLOQUIN_STALLING_CALLS"), QStringLiteral("all"));
    startReadyProgram({}, extra);
    ASSERT_TRUE(QFile(stall).open(QIODevice::WriteOnly));
    ASSERT_EQ(::kill(pid_t(pid()), SIGTERM), 0);

    const bool ended = TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 30s);
    QFile::remove(stall);
    ASSERT_TRUE(ended) << "still ending half a minute after SIGTERM";
    EXPECT_EQ(program()->exitStatus(), QProcess::NormalExit) << "crashed at its end";
    EXPECT_EQ(program()->exitCode(), 0);
}

// A disk that takes the write slowly (a network home, a USB stick): the
// capture closed just before the logout takes half a minute to write, longer
// than the ending waits for a write that stands still. It moves all the
// while, so the ending waits for it, and the capture comes back at the next
// start.
TEST_F(EndingJourney, SigtermOnASlowDiskWaitsForTheWriteAndKeepsTheCapture)
{
    writePreferences(setUpDone());
    keepErrorOutput();
    const QString slow = profilePath() + QStringLiteral("/disk-is-slow");
    // The stored image alone, 600 x 400 pixels of three bytes, in 30 seconds.
    ASSERT_NO_FATAL_FAILURE(closeACaptureOntoAStalledDisk(slow, 7, cacheFolder(), QStringLiteral("slow"), 600 * 400 * 3 / 30));
    ASSERT_EQ(::kill(pid_t(pid()), SIGTERM), 0);

    ASSERT_TRUE(TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 150s))
        << "still ending over two minutes after SIGTERM";
    QFile::remove(slow);
    EXPECT_EQ(program()->exitStatus(), QProcess::NormalExit) << "crashed at its end";
    EXPECT_EQ(program()->exitCode(), 0);
    EXPECT_TRUE(capturesNamedLost().isEmpty()) << logText().right(3000).toStdString();
    EXPECT_FALSE(logText().contains(QStringLiteral("Gave up waiting")));
    EXPECT_FALSE(errorOutput().contains(QStringLiteral("could not be written"))) << errorOutput().toStdString();
    EXPECT_EQ(cachedRecords().size(), 1) << "the capture was lost";

    startProgram();
    ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully"), 2));
    ASSERT_TRUE(pressKeys(QStringLiteral("super+z")));
    EXPECT_TRUE(waitForLog(QStringLiteral("Restored screenshot: ")));
}

// A capture of nearly the whole screen, killed outright the moment its record
// shows in the cache folder (while its image may still be being compressed
// and replaced), comes back on the next start, pixel for pixel: whatever of it
// is on disk is whole. How soon after a close it gets there is measured by the
// bench (BM_CloseToCachedOnDisk), not here.
TEST_F(EndingJourney, KillRightAfterItsRecordIsWrittenKeepsTheCapture)
{
    writePreferences(setUpDone());
    const QImage page = TestEnvironment::patternImage(1800, 1000, 5);
    PictureWindow window(page, QPoint(60, 40));
    ASSERT_TRUE(window.showAndWait());
    startReadyProgram();

    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(window.pos(), page.size());
    ASSERT_TRUE(dragAndPin(area));
    window.hide();
    ASSERT_TRUE(pressCapture(area)) << "pressing the capture did not give it the keyboard";
    ASSERT_TRUE(pressKeys(QStringLiteral("super+w")));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !cachedRecords().isEmpty(); }, 20s)) << logText().toStdString();
    ASSERT_EQ(::kill(pid_t(pid()), SIGKILL), 0);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 20s));
    EXPECT_EQ(cachedRecords().size(), 1) << "the capture was lost";

    startProgram();
    ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully"), 2));
    ASSERT_TRUE(pressKeys(QStringLiteral("super+z")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Restored screenshot: ")));
    // The middle of it: the start's notification and the tray's own window
    // may cover its corners.
    const QRect middle = area.adjusted(400, 150, -400, -150);
    EXPECT_TRUE(waitForPixels(middle, page, window.pos(), 0)) << "the restored capture differs from the closed one";
}

// Closed onto a full disk just before a logout: the capture cannot be kept
// and nobody is left to open it again. Beside the cache's own warning, an
// error line names it and the error output says how many were lost.
TEST_F(EndingJourney, ACaptureLostToAFullDiskAtTheEndIsNamed)
{
    FullDisk disk;
    ASSERT_TRUE(disk.mounted()) << disk.why().toStdString();
    writePreferences(setUpDone());
    const QImage page = TestEnvironment::patternImage(500, 300, 6);
    PictureWindow window(page, QPoint(200, 150));
    ASSERT_TRUE(window.showAndWait());
    QProcessEnvironment onTheSmallDisk;
    onTheSmallDisk.insert(QStringLiteral("XDG_DATA_HOME"), disk.path());
    keepErrorOutput();
    startReadyProgram({}, onTheSmallDisk);

    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(window.pos(), page.size());
    ASSERT_TRUE(dragAndPin(area));
    window.hide();
    ASSERT_TRUE(pressCapture(area)) << "pressing the capture did not give it the keyboard";
    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(pressKeys(QStringLiteral("super+w")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Overlay closed, remaining overlays: 0")));
    ASSERT_EQ(::kill(pid_t(pid()), SIGTERM), 0);

    ASSERT_TRUE(TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 20s));
    EXPECT_EQ(program()->exitStatus(), QProcess::NormalExit);
    const QString log = logText();
    const QRegularExpression failed(QStringLiteral("Failed to save cache image: ([0-9A-F-]{36}): No space left on device"));
    const QRegularExpressionMatch warning = failed.match(log);
    ASSERT_TRUE(warning.hasMatch()) << "the cache's warning is missing: " << log.right(3000).toStdString();
    const QString id = warning.captured(1);
    const QString named = QStringLiteral("A closed capture is lost, its write failed at the end: ") + id;
    const QStringList lines = log.split(u'\n').filter(named);
    ASSERT_EQ(lines.size(), 1) << log.right(3000).toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("[ERROR]"))) << lines.first().toStdString();
    EXPECT_TRUE(errorOutput().contains(QStringLiteral("1 closed capture could not be written and is lost")))
        << "error output: " << errorOutput().toStdString();
}
