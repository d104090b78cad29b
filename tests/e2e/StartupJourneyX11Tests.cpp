// Starting the program where it cannot run, or cannot keep its settings: it
// says why, rather than hanging, crashing or going on without a word.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QFile>

using namespace Journey;

namespace {
class StartupJourney : public JourneyTest {};
}  // namespace

TEST_F(StartupJourney, WithoutAnXDisplayItSaysSoAndExitsWithAFailure)
{
    QProcessEnvironment environment = this->environment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess program;
    program.setProgram(programBinary());
    program.setProcessEnvironment(environment);
    program.start();
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return program.state() == QProcess::NotRunning; }, 20s))
        << "the program kept running without a display";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "it crashed";
    EXPECT_NE(program.exitCode(), 0);
    const QString said = QString::fromUtf8(program.readAllStandardError() + program.readAllStandardOutput());
    EXPECT_TRUE(said.contains(QStringLiteral("X11 display"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("DISPLAY is not set"))) << said.toStdString();
}

// A preferences file this user may not read (left owned by root after a run
// under sudo): the start says once that settings cannot be kept and why,
// goes on with the defaults, and leaves the file as it was.
TEST_F(StartupJourney, UnreadablePreferencesAreSaidOnceAtStartAndKept)
{
    writePreferences(setUpDone());
    const QString path = profilePath() + QStringLiteral("/.config/MorrowFell/Pelloquin/preferences.json");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
    startWithOrdinaryFileAccess();
    startProgram();

    const QString title = QStringLiteral("Settings Cannot Be Kept");
    ASSERT_TRUE(waitForWindowNamed(title)) << "nothing said about the unreadable preferences";
    screenshot(QStringLiteral("settings-cannot-be-kept"));
    activateWindowNamed(title);
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowsNamed(title).isEmpty(); }));
    // Defaults: the first-run window; the alert does not come again.
    EXPECT_TRUE(waitForWindowNamed(QStringLiteral("Welcome to Pelloquin")));
    EXPECT_FALSE(TestEnvironment::waitFor([&] { return !windowsNamed(title).isEmpty(); }, 2s)) << "said a second time";
    stopProgram();

    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "the user's preferences were overwritten";
}
