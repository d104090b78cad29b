// Starting the program always brings it up, whatever was left in the data
// folder or is still ending: a lock file from a crash, a backup or another
// computer, a data folder on a full or read-only disk, the instance that was
// quit a moment ago with its text models still loading. Before, each of
// these kept every start waiting 31 s and then ending with "did not confirm
// in time", with nothing running.
#include "support/FullDisk.h"
#include "support/JourneySupport.h"
#include "support/NotificationWatch.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <csignal>

using namespace Journey;

namespace {

class InstanceLockJourney : public JourneyTest {
protected:
    QString dataFolder() const { return profilePath() + QStringLiteral("/.local/share/Pelloquin"); }
    QString crashFolder() const { return profilePath() + QStringLiteral("/.local/state/MorrowFell/Pelloquin/Logs/Crashes"); }

    // A start of the program beside the one the fixture runs, as a user
    // starts it again from the menu; stopped at the end of the journey.
    std::unique_ptr<QProcess> startAnother(const QProcessEnvironment& extra = {})
    {
        QProcessEnvironment environment = this->environment();
        for (const QString& key : extra.keys())
            environment.insert(key, extra.value(key));
        auto process = std::make_unique<QProcess>();
        process->setProgram(programBinary());
        process->setProcessEnvironment(environment);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start();
        return process;
    }

    static bool ends(QProcess& process, std::chrono::milliseconds within = 20s)
    {
        return TestEnvironment::waitFor([&] { return process.state() == QProcess::NotRunning; }, within);
    }

    static void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!ends(process, 10s)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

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
