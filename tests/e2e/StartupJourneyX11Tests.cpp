// Starting the program where it cannot run, or cannot keep its settings: it
// says why, rather than hanging, crashing or going on without a word.
#include "support/JourneySupport.h"
#include "support/NotificationWatch.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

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
// under sudo): the start says once that settings cannot be kept and why, in
// a notice that leaves the keyboard with the first-run window, goes on with
// the defaults, and leaves the file as it was.
TEST_F(StartupJourney, UnreadablePreferencesAreSaidOnceAtStartAndKept)
{
    NotificationWatch notifications;
    ASSERT_TRUE(notifications.isWatching());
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
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !notifications.titled(title).isEmpty(); }, 20s))
        << "nothing said about the unreadable preferences";
    screenshot(QStringLiteral("settings-cannot-be-kept"));
    const QString body = notifications.titled(title).first().body;
    EXPECT_TRUE(body.contains(path) && body.contains(QStringLiteral("Permission denied"))) << body.toStdString();
    // Defaults: the first-run window, with the keyboard; nothing said again.
    const QString welcome = QStringLiteral("Welcome to Pelloquin");
    EXPECT_TRUE(waitForWindowNamed(welcome));
    EXPECT_TRUE(waitForActiveWindowNamed(welcome)) << "the notice took the keyboard";
    EXPECT_FALSE(TestEnvironment::waitFor([&] { return notifications.titled(title).size() > 1; }, 2s)) << "said a second time";
    stopProgram();

    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "the user's preferences were overwritten";
}

// The single-instance lock once lived in the runtime folder: a second start
// on the same profile given another runtime folder (another login's script,
// a sandbox) ran beside the first, and the one that ended last wrote over the
// other's note text. Now the second start finds the first through the
// profile's data folder, hands itself over and ends; every word typed in the
// first stays.
TEST_F(StartupJourney, ASecondStartWithAnotherRuntimeFolderLeavesOneInstanceAndTheNoteWhole)
{
    writePreferences(setUpDone());
    startReadyProgram();
    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("New PelloquinNote"), &why)) << why.toStdString();
    const QString noteTitle = QStringLiteral("Pelloquin Note");
    ASSERT_TRUE(waitForWindowNamed(noteTitle)) << "no note window appeared";
    const QRect note = windowsNamed(noteTitle).first().frame;
    const QPoint inside = note.topLeft() + QPoint(110, 60);
    xdotool({"mousemove", QString::number(inside.x()), QString::number(inside.y()), "click", "1"});
    xdotool({"type", "--delay", "30", "first words"});

    QTemporaryDir otherRuntime;
    ASSERT_TRUE(otherRuntime.isValid());
    QProcessEnvironment environment = this->environment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path());
    QProcess second;
    second.setProgram(programBinary());
    second.setProcessEnvironment(environment);
    second.start();
    ASSERT_TRUE(second.waitForStarted());
    const bool ended = TestEnvironment::waitFor([&] { return second.state() == QProcess::NotRunning; }, 20s);
    if (!ended) {
        second.terminate();
        second.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "a second instance runs on the same profile";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(program()->state(), QProcess::Running) << "the first instance went";

    // The note still has the keyboard: the second start showed nothing.
    xdotool({"type", "--delay", "30", " and more"});
    stopProgram();
    QFile kept(profilePath() + QStringLiteral("/.local/share/Pelloquin/sticky_notes_open.json"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QJsonArray notes = QJsonDocument::fromJson(kept.readAll()).array();
    ASSERT_EQ(notes.size(), 1);
    const QByteArray rtf = QByteArray::fromBase64(notes.first().toObject().value(QStringLiteral("text")).toString().toLatin1());
    EXPECT_TRUE(rtf.contains("first words and more")) << rtf.toStdString();
}
