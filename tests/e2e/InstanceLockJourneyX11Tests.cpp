// Starting the program always brings it up, whatever was left in the data
// folder or is still ending: a lock file from a crash, a backup or another
// computer, a data folder on a full or read-only disk, the instance that was
// quit a moment ago with its text models still loading. Before, each of
// these kept every start waiting 31 s and then ending with "did not confirm
// in time", with nothing running.
#include "support/FullDisk.h"
#include "support/InstanceJourney.h"
#include "support/NotificationWatch.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <iostream>

#include <unistd.h>

using namespace Journey;

namespace {

class InstanceLockJourney : public InstanceJourney {};

}  // namespace

// Qt's lock file never counted an empty, damaged or other computer's lock as
// stale. The lock is now one the kernel holds for a live process only.
TEST_F(InstanceLockJourney, ALeftoverLockFileNeverKeepsAStartFromComingUp)
{
    writePreferences(setUpDone());
    const struct {
        const char* left;
        QByteArray content;
    } leftovers[] = {
        {"an empty lock", QByteArray()},
        {"four NUL bytes", QByteArray(4, '\0')},
        {"another computer's lock", QByteArray("4242\npelloquin\nother-computer\n")},
        {"a lock naming a live process here", QByteArray::number(qint64(::getpid())) + "\npelloquin\n" + qgetenv("HOSTNAME") + '\n'},
    };
    int started = 0;
    for (const auto& leftover : leftovers) {
        SCOPED_TRACE(leftover.left);
        ASSERT_TRUE(QDir().mkpath(dataFolder()));
        QFile lock(dataFolder() + QStringLiteral("/pelloquin.lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(leftover.content);
        lock.close();

        startProgram();
        ++started;
        ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully"), started, 15s))
            << "the program did not come up over " << leftover.left;
        EXPECT_EQ(program()->state(), QProcess::Running);
        // Ready means at work: a link handed to it by a later start is acted on.
        auto later = startAnother();
        ASSERT_TRUE(ends(*later)) << "the later start kept running";
        EXPECT_EQ(later->exitCode(), 0) << later->readAllStandardError().toStdString();
        stopProgram();
    }
}

// A lock that cannot be written beside the data never stops a start: the
// runtime folder keeps two starts apart then, and the program comes up.
TEST_F(InstanceLockJourney, AFullOrReadOnlyDataDiskNeverKeepsAStartFromComingUp)
{
    writePreferences(setUpDone());
    FullDisk full(256);
    FullDisk readOnly(1024);
    ASSERT_TRUE(full.mounted() && readOnly.mounted());
    ASSERT_TRUE(QDir().mkpath(full.path() + QStringLiteral("/Pelloquin")));
    ASSERT_TRUE(full.fill());
    // The data folder as the program left it, then the disk under it gone read-only.
    ASSERT_TRUE(QDir().mkpath(readOnly.path() + QStringLiteral("/Pelloquin")));
    ASSERT_TRUE(QFile::setPermissions(readOnly.path() + QStringLiteral("/Pelloquin"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(readOnly.makeReadOnly());
    const struct {
        const char* disk;
        QString dataHome;
    } disks[] = {
        {"a full disk", full.path()},
        {"a read-only disk", readOnly.path()},
    };
    NotificationWatch notifications;
    int started = 0;
    for (const auto& disk : disks) {
        SCOPED_TRACE(disk.disk);
        QProcessEnvironment onThatDisk;
        onThatDisk.insert(QStringLiteral("XDG_DATA_HOME"), disk.dataHome);
        startProgram({}, onThatDisk);
        ++started;
        ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully"), started, 15s))
            << "the program did not come up with its data on " << disk.disk;
        // Still one instance: a second start hands over and ends.
        auto second = startAnother(onThatDisk);
        ASSERT_TRUE(ends(*second)) << "a second instance runs";
        EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
        EXPECT_EQ(program()->state(), QProcess::Running) << "the first instance went";
        stopProgram();
    }
    // Where the lock could not be written, nothing else can be: the user is
    // told once (a full disk that still takes the empty lock file says so at
    // the first write that fails).
    if (notifications.isWatching()) {
        const QList<NotificationWatch::Notification> told = notifications.titled(QStringLiteral("Pelloquin Cannot Save"));
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told.first().body.contains(QStringLiteral("Read-only file system"))) << told.first().body.toStdString();
    }
}

// Quit, and start again at once, while the text models of the capture just
// pinned are still loading: the ending process waited for the load (the
// engine's load cannot be interrupted), still holding the lock and the
// socket, and the new start ended with "did not confirm in time". Now the
// ending abandons the load, ends at once and cleanly, and the new start,
// which waits for it to end, comes up.
TEST_F(InstanceLockJourney, StartingRightAfterAQuitWhileTheTextModelsLoadBringsTheProgramUp)
{
    writePreferences(setUpDone());
    const QImage page = TestEnvironment::patternImage(400, 300, 7);
    PictureWindow wallpaper(page, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    const QString stall = profilePath() + QStringLiteral("/models-load-slowly");
    QProcessEnvironment slowModels;
    slowModels.insert(QStringLiteral("LD_PRELOAD"), TestEnvironment::binaryDir() + QStringLiteral("/tests/libpelloquin_slow_text_models.so"));
    slowModels.insert(QStringLiteral("PELLOQUIN_SLOW_TEXT_MODELS"), stall);

    enum class Quit { sigterm, trayQuitDiscard };
    const struct {
        const char* route;
        Quit quit;
    } routes[] = {
        {"SIGTERM", Quit::sigterm},
        {"tray, Quit, Discard", Quit::trayQuitDiscard},
    };
    int started = 0;
    for (const auto& route : routes) {
        SCOPED_TRACE(route.route);
        QFile(stall).open(QIODevice::WriteOnly);
        QFile::remove(stall + QStringLiteral(".reading"));
        startProgram({}, slowModels);
        ++started;
        ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully"), started));
        const QRect area(340, 280, 220, 160);
        ASSERT_TRUE(pin(area));
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return QFile::exists(stall + QStringLiteral(".reading")); }, 15s))
            << "the text models did not begin to load after the pin";

        if (route.quit == Quit::sigterm) {
            ASSERT_EQ(::kill(pid_t(pid()), SIGTERM), 0);
        } else {
            QString why;
            ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("Quit Pelloquin"), &why)) << why.toStdString();
            const QString quitPrompt = QStringLiteral("Save Pelloquin before quitting?");
            ASSERT_TRUE(waitForWindowNamed(quitPrompt)) << "no prompt on Quit";
            ASSERT_TRUE(activateWindowNamed(quitPrompt));
            pressKeys(QStringLiteral("Tab"));  // Discard: the button after Save All
            pressKeys(QStringLiteral("space"));
            ASSERT_TRUE(waitForLog(QStringLiteral("App Terminating"), started));
        }
        auto next = startAnother();
        ++started;

        ASSERT_TRUE(TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 10s))
            << "the ending waited for the text models";
        EXPECT_EQ(program()->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program()->exitCode(), 0);
        EXPECT_TRUE(QDir(crashFolder()).entryList({QStringLiteral("crash_*")}, QDir::Files).isEmpty())
            << "the ending left a crash record";
        const bool ready = waitForLog(QStringLiteral("All hotkeys registered successfully"), started, 15s);
        if (!ready)
            next->waitForFinished(1000);
        EXPECT_TRUE(ready) << "the start after the quit did not come up: "
                           << next->readAllStandardError().toStdString();
        EXPECT_EQ(next->state(), QProcess::Running);
        QFile::remove(stall);
        stop(*next);
        stopProgram();
    }
}

// A start that cannot hand over to an instance that hangs does not end
// without a word where nobody reads a terminal (a menu, a browser): it says
// in a window what is wrong and what to do, and ends with a failure.
TEST_F(InstanceLockJourney, AStartThatCannotHandOverToAHungInstanceSaysSoInAWindow)
{
    writePreferences(setUpDone());
    startReadyProgram();
    ASSERT_EQ(::kill(pid_t(pid()), SIGSTOP), 0);
    auto later = startAnother();
    const QString title = QStringLiteral("Pelloquin Did Not Start");
    const bool told = waitForWindowNamed(title, 45s);
    if (told)
        screenshot(QStringLiteral("did-not-start"));
    ::kill(pid_t(pid()), SIGCONT);
    ASSERT_TRUE(told) << "no window said why the start ended";
    activateWindowNamed(title);
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(ends(*later));
    EXPECT_EQ(later->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later->exitCode(), 1);
    const QString said = QString::fromUtf8(later->readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("start Pelloquin again"))) << said.toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("[ERROR] Pelloquin is running but did not confirm")));
    EXPECT_EQ(program()->state(), QProcess::Running);
}

// Where the data folder could not hold the lock at the first start, the lock
// went to the runtime folder, and a later start took the data folder's when
// it could, or looked in another runtime folder: two instances ran on one
// profile, and the one that ended last wrote its own notes over the other's.
// The lock no longer depends on any folder: one instance runs every time,
// and a note typed in it before the second start is kept.
TEST_F(InstanceLockJourney, OneInstancePerProfileWhateverBecomesOfTheDataFolderBetweenStarts)
{
    writePreferences(setUpDone());
    FullDisk disk(2048);
    ASSERT_TRUE(disk.mounted());
    const QString onDisk = disk.path() + QStringLiteral("/Pelloquin");
    ASSERT_TRUE(QDir().mkpath(onDisk));
    ASSERT_TRUE(QFile::setPermissions(onDisk, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QTemporaryDir otherRuntime;
    ASSERT_TRUE(QFile::setPermissions(otherRuntime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const bool root = ::geteuid() == 0;

    enum class Between { folderGivenBack, diskMadeWritable, otherRuntimeFolder, noRuntimeFolder };
    const struct {
        const char* setUp;
        Between between;
    } setUps[] = {
        {"the data folder given back to the user between the starts", Between::folderGivenBack},
        {"a read-only disk remounted read-write", Between::diskMadeWritable},
        {"a read-only disk, the second start with another runtime folder", Between::otherRuntimeFolder},
        {"a read-only disk, the second start with no runtime folder", Between::noRuntimeFolder},
    };
    int started = 0;
    for (const auto& setUp : setUps) {
        SCOPED_TRACE(setUp.setUp);
        QProcessEnvironment data;
        QString folder = dataFolder();
        if (setUp.between == Between::folderGivenBack) {
            if (!root) {
                std::cout << "[  SKIPPED ] " << setUp.setUp << ": needs root to give a folder to another user\n";
                continue;
            }
            // Another user's folder, which this user may not write.
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
            ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther));
            startWithOrdinaryFileAccess();
        } else {
            data.insert(QStringLiteral("XDG_DATA_HOME"), disk.path());
            folder = onDisk;
            ASSERT_TRUE(disk.makeReadOnly());
        }
        startProgram({}, data);
        ++started;
        ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully"), started, 15s));
        ASSERT_TRUE(typeNote(QStringLiteral("kept note")));

        QProcessEnvironment second = data;
        QStringList unset;
        switch (setUp.between) {
        case Between::folderGivenBack:
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), ::getuid(), ::getgid()), 0);
            ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
            break;
        case Between::diskMadeWritable:
            ASSERT_TRUE(disk.makeWritable());
            break;
        case Between::otherRuntimeFolder:
            second.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path());
            break;
        case Between::noRuntimeFolder:
            unset << QStringLiteral("XDG_RUNTIME_DIR");
            break;
        }
        auto later = startAnother(second, {}, unset);
        const bool ended = ends(*later);
        if (!ended)
            screenshot(QStringLiteral("second-instance"));
        EXPECT_TRUE(ended) << "a second instance runs on the profile";
        EXPECT_EQ(later->exitCode(), 0) << later->readAllStandardError().toStdString();
        stop(*later);
        EXPECT_EQ(program()->state(), QProcess::Running) << "the first instance went";
        stopProgram();
        // Where the folder can be written again, the note typed in the one
        // instance is there for the next start.
        if (setUp.between == Between::folderGivenBack || setUp.between == Between::diskMadeWritable)
            EXPECT_TRUE(openNotesText(folder).contains("kept note")) << "the note was lost";
        if (setUp.between == Between::diskMadeWritable || setUp.between == Between::folderGivenBack) {
            QDir(folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        if (setUp.between == Between::diskMadeWritable)
            ASSERT_TRUE(QFile::setPermissions(onDisk, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
}

// A start over an instance that is stopped, though the kernel still queues
// connections for it, waited 30 s and then spoke of "did not confirm", in
// English, without naming the process, and its log line came only after
// OK. Now it says within ten seconds, in the user's language, which process
// holds the profile and what to do, and the log has it before the window.
TEST_F(InstanceLockJourney, AStartOverAStoppedInstanceNamesItInTheUsersLanguageWithinTenSeconds)
{
    QJsonObject preferences = setUpDone();
    preferences.insert(QStringLiteral("AppLanguage"), QStringLiteral("de"));
    writePreferences(preferences);
    startReadyProgram();
    const QString holder = QString::number(pid());
    ASSERT_EQ(::kill(pid_t(pid()), SIGSTOP), 0);
    QElapsedTimer waited;
    waited.start();
    auto later = startAnother();
    const QString title = QStringLiteral("Pelloquin wurde nicht gestartet");
    const bool told = waitForWindowNamed(title, 15s);
    const qint64 tookMs = waited.elapsed();
    const QString logged = logText();
    if (told)
        screenshot(QStringLiteral("did-not-start-de"));
    ::kill(pid_t(pid()), SIGCONT);
    ASSERT_TRUE(told) << "no window in German said why the start ended";
    EXPECT_LT(tookMs, 12000) << "told only after " << tookMs << " ms";
    EXPECT_TRUE(logged.contains(QStringLiteral("[ERROR] Pelloquin läuft")) && logged.contains(QStringLiteral("kill ") + holder))
        << "the log did not have it before the window showed";
    activateWindowNamed(title);
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(ends(*later));
    EXPECT_EQ(later->exitCode(), 1);
    const QString said = QString::fromUtf8(later->readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("Prozess ") + holder)) << said.toStdString();
    EXPECT_EQ(program()->state(), QProcess::Running);
}

// A link the running instance refuses (longer than one link may be) was
// said on the terminal, then the start waited on a window until OK was
// clicked. It now ends at once, having said it on the terminal and in the log
// (in under a second at rest; the bound here leaves room for a start on a
// busy machine, and a window waiting for OK never meets it).
TEST_F(InstanceLockJourney, ALinkTheRunningInstanceRefusesEndsItsStartAtOnce)
{
    writePreferences(setUpDone());
    startReadyProgram();
    const QString tooLong = QStringLiteral("pelloquin://capture?pad=") + QString(9000, QLatin1Char('a'));
    QElapsedTimer waited;
    waited.start();
    auto later = startAnother({}, {tooLong});
    const bool ended = ends(*later, 5s);
    const qint64 tookMs = waited.elapsed();
    if (!ended)
        screenshot(QStringLiteral("refused-link"));
    stop(*later);
    EXPECT_TRUE(ended) << "the start went on for " << tookMs << " ms";
    EXPECT_EQ(later->exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(later->readAllStandardError()).contains(QStringLiteral("Pelloquin refused pelloquin://capture?pad=aaa")));
    EXPECT_TRUE(logText().contains(QStringLiteral("[ERROR] Pelloquin refused pelloquin://capture?pad=aaa")));
    EXPECT_EQ(program()->state(), QProcess::Running);
}
