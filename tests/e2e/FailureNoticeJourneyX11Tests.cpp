// Writes that fail for want of room, told to the user: once for a run of
// failures, with the system's reason, through the desktop's notifications
// (which take no keys), while the log says what happened.
#include "support/FullDisk.h"
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Journey;

namespace {

const QString noSpace = QStringLiteral("No space left on device");

class FailureNoticeJourney : public JourneyTest {
protected:
    // The bodies of the notifications titled `title` that the desktop has
    // shown so far (each is closed, so that the desktop's history holds all).
    static QStringList notificationsTitled(const QString& title)
    {
        TestEnvironment::runProgram(QStringLiteral("dunstctl"), {"close-all"});
        const QByteArray history = TestEnvironment::runProgram(QStringLiteral("dunstctl"), {"history"});
        QStringList bodies;
        for (const QJsonValue& group : QJsonDocument::fromJson(history).object().value("data").toArray())
            for (const QJsonValue& shown : group.toArray())
                if (shown["summary"]["data"].toString() == title)
                    bodies << shown["body"]["data"].toString();
        return bodies;
    }
    // Whether the desktop shows a notification now.
    static bool notificationShown()
    {
        return TestEnvironment::runProgram(QStringLiteral("dunstctl"), {"count", "displayed"}).trimmed().toInt() > 0;
    }
    // Waits for the first notification titled `title`, then makes sure no
    // second one follows; gives back what the one said.
    static QString toldOnce(const QString& title)
    {
        QStringList told;
        if (!TestEnvironment::waitFor([&] { return !(told = notificationsTitled(title)).isEmpty(); }, 10s))
            return QStringLiteral("<not told>");
        if (TestEnvironment::waitFor([&] { return (told = notificationsTitled(title)).size() > 1; }, 2s))
            return QStringLiteral("<told %1 times>").arg(told.size());
        return told.first();
    }
};

}  // namespace

// Auto-save into a folder on a full disk: the capture stays pinned, the user
// learns once why its copy is missing, and the log calls it a failure, not
// "Auto-saved". With room again the copy is written and said to be.
TEST_F(FailureNoticeJourney, AnAutoSaveIntoAFullFolderIsToldOnce)
{
    FullDisk disk;
    ASSERT_TRUE(disk.mounted());
    ASSERT_TRUE(disk.fill());
    QJsonObject preferences = setUpDone();
    preferences.insert("AutoSaveEnabled", true);
    preferences.insert("AutoSavePath", disk.path());
    writePreferences(preferences);
    const QImage pattern = TestEnvironment::patternImage(600, 300, 7);
    PictureWindow wallpaper(pattern, QPoint(200, 200));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();

    const QString failed = QStringLiteral("Failed to finalize auto-save image");
    for (const QRect& area : {QRect(220, 220, 200, 120), QRect(560, 220, 200, 120)}) {
        const int before = logCount(failed);
        ASSERT_TRUE(pin(area));
        ASSERT_TRUE(waitForLog(failed, before + 1)) << "the auto-save did not fail";
    }
    if (TestEnvironment::waitFor(notificationShown, 5s))
        screenshot(QStringLiteral("auto-save-failed"));
    const QString told = toldOnce(QStringLiteral("Auto-Save Failed"));
    EXPECT_TRUE(told.contains(noSpace) && told.contains(disk.path())) << told.toStdString();
    EXPECT_EQ(logCount(QStringLiteral("Auto-saved screenshot to disk")), 0) << "a failed auto-save logged as done";

    disk.empty();
    ASSERT_TRUE(pin(QRect(220, 380, 200, 100)));
    ASSERT_TRUE(waitForLog(QStringLiteral("Auto-saved screenshot to disk"))) << logText().right(2000).toStdString();
    EXPECT_EQ(QDir(disk.path()).entryList({"Pelloquin *.png"}, QDir::Files).size(), 1);
    EXPECT_EQ(notificationsTitled(QStringLiteral("Auto-Save Failed")).size(), 1);
}

// A settings change that cannot be written (the disk of the settings is
// full) was only logged, and reverted at the next start without a word. Now
// the first such change is told, with the reason, the keyboard stays in the
// settings window, and the changes after it are not told again.
TEST_F(FailureNoticeJourney, ASettingsChangeThatCannotBeWrittenIsToldOnce)
{
    FullDisk disk;
    ASSERT_TRUE(disk.mounted());
    const QString folder = disk.path() + QStringLiteral("/MorrowFell/Pelloquin");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/preferences.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(setUpDone()).toJson());
    file.close();
    QProcessEnvironment onTheSmallDisk;
    onTheSmallDisk.insert(QStringLiteral("XDG_CONFIG_HOME"), disk.path());
    startReadyProgram({}, onTheSmallDisk);

    ASSERT_FALSE(openTrayMenu(pid()).isEmpty()) << "the tray menu did not open";
    ASSERT_TRUE(pressKeys(QStringLiteral("Up")) && pressKeys(QStringLiteral("Up")) && pressKeys(QStringLiteral("Up")) &&
                pressKeys(QStringLiteral("Return")));
    const QString settings = QStringLiteral("Pelloquin Settings");
    ASSERT_TRUE(waitForWindowNamed(settings));
    ASSERT_TRUE(activateWindowNamed(settings));
    ASSERT_TRUE(disk.fill());

    // General: the auto-save switch, on and off twice.
    const QString failed = QStringLiteral("Cannot write preferences to ");
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(pressKeys(QStringLiteral("Tab")));
    for (int i = 0; i < 4; ++i) {
        const int before = logCount(failed);
        ASSERT_TRUE(pressKeys(QStringLiteral("space")));
        ASSERT_TRUE(waitForLog(failed, before + 1)) << "the change was written on a full disk?";
    }
    if (TestEnvironment::waitFor(notificationShown, 5s))
        screenshot(QStringLiteral("settings-not-saved"));
    const QString told = toldOnce(QStringLiteral("Settings Not Saved"));
    EXPECT_TRUE(told.contains(noSpace)) << told.toStdString();
    EXPECT_TRUE(waitForActiveWindowNamed(settings, 1s)) << "the notice took the keyboard from the settings";
}

// A note closed while the disk is full has no window left to say that it is
// not saved: the desktop's notification says it, once, without a modal alert
// that would take the keys of whatever the user types next; with room again
// the closed note reaches the history by itself.
TEST_F(FailureNoticeJourney, ANoteClosedOnAFullDiskIsToldOnceAndKeptLater)
{
    FullDisk disk;
    ASSERT_TRUE(disk.mounted());
    writePreferences(setUpDone());
    QProcessEnvironment onTheSmallDisk;
    onTheSmallDisk.insert(QStringLiteral("XDG_DATA_HOME"), disk.path());
    startReadyProgram({}, onTheSmallDisk);
    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("New PelloquinNote"), &why)) << why.toStdString();
    const QString noteTitle = QStringLiteral("Pelloquin Note");
    ASSERT_TRUE(waitForActiveWindowNamed(noteTitle)) << "the note did not take the keyboard";
    const QString saved = QStringLiteral("History saved to disk at ");
    ASSERT_TRUE(waitForLog(saved)) << "the new note was not saved";
    xdotool({"type", "closed while full"});
    ASSERT_TRUE(waitForLog(saved, 2)) << "the typing was not saved";
    ASSERT_TRUE(disk.fill());

    // Close Note: the last item of the note's own menu.
    ASSERT_TRUE(chooseFromNoteMenu(noteTitle, 1)) << "the note's menu did not open";
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowsNamed(noteTitle).isEmpty(); })) << "the note stayed on screen";
    ASSERT_TRUE(waitForLog(QStringLiteral("Error saving history: ") + noSpace)) << "the closed note was saved on a full disk?";

    if (TestEnvironment::waitFor(notificationShown, 5s))
        screenshot(QStringLiteral("closed-note-not-saved"));
    const QString told = toldOnce(QStringLiteral("Sticky Note Not Saved"));
    EXPECT_TRUE(told.contains(noSpace)) << told.toStdString();
    EXPECT_TRUE(windowsNamed(QStringLiteral("Sticky Note Not Saved")).isEmpty()) << "told in a window that takes the keys";

    disk.empty();
    const auto history = [&] {
        QFile file(disk.path() + QStringLiteral("/Pelloquin/sticky_notes_history.json"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return history().contains("\"colorHex\""); }, 70s))
        << "the closed note never reached the history: " << history().toStdString();
}

// A capture closed by its hotkey onto a full disk while a note has the
// keyboard: the capture comes back, and a modal alert used to take the
// keyboard, so that the letters typed on went into the alert (a space
// pressed its button unread). Now every key reaches the note, the capture is
// back, and the failure is told with the system's reason, once.
TEST_F(FailureNoticeJourney, ACaptureThatCannotBeKeptTakesNoKeyFromTheNoteBeingTypedIn)
{
    FullDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    writePreferences(setUpDone());
    const QImage pattern = TestEnvironment::patternImage(600, 300, 7);
    PictureWindow wallpaper(pattern, QPoint(200, 200));
    ASSERT_TRUE(wallpaper.showAndWait());
    QProcessEnvironment onTheSmallDisk;
    onTheSmallDisk.insert(QStringLiteral("XDG_DATA_HOME"), disk.path());
    startReadyProgram({}, onTheSmallDisk);
    const QRect area(220, 220, 200, 120);
    ASSERT_TRUE(pin(area));
    wallpaper.hide();

    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("New PelloquinNote"), &why)) << why.toStdString();
    const QString noteTitle = QStringLiteral("Pelloquin Note");
    ASSERT_TRUE(waitForActiveWindowNamed(noteTitle)) << "the note did not take the keyboard";
    ASSERT_TRUE(xdotool({"type", "typed before "}));
    ASSERT_TRUE(disk.fill());

    ASSERT_TRUE(pressKeys(QStringLiteral("super+w")));
    ASSERT_TRUE(waitForLog(QStringLiteral("A closed capture could not be cached and is open again: ")))
        << "the capture was kept on a full disk?";
    EXPECT_FALSE(captureOver(area).isEmpty()) << "the capture did not come back";
    // Typing on, as the user does while the capture comes back.
    const QString typedOn = QStringLiteral("abcdefghijklmnopqrstuvwxyz after");
    ASSERT_TRUE(xdotool({"type", "--delay", "40", typedOn}));
    screenshot(QStringLiteral("capture-not-kept-while-typing"));
    EXPECT_TRUE(waitForActiveWindowNamed(noteTitle, 2s)) << "the keyboard left the note: " << activeWindow().toStdString();

    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+a")) && pressKeys(QStringLiteral("ctrl+c")));
    QString inTheNote;
    TestEnvironment::waitFor([&] { return (inTheNote = clipboardText()).contains(QStringLiteral("typed before")); }, 5s);
    EXPECT_EQ(inTheNote.trimmed().toStdString(), (QStringLiteral("typed before ") + typedOn).toStdString()) << "keys went elsewhere";

    const QString told = toldOnce(QStringLiteral("A closed Pelloquin could not be kept"));
    EXPECT_TRUE(told.contains(noSpace)) << told.toStdString();
}
