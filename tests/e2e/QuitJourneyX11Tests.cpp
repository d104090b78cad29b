// Quitting asks its questions before it touches anything: a quit cancelled at
// any of them leaves every capture and note as it was.
#include "support/FullDisk.h"
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QFileInfo>
#include <QImage>

using namespace Journey;

namespace {

class QuitJourney : public JourneyTest {
protected:
    // The two places Save All is tried on, each pinned from the wallpaper.
    const QList<QRect> areas{QRect(340, 280, 220, 160), QRect(640, 300, 220, 160)};

    // Pins `areas` from `wallpaper` (showing `pattern`), hides it, and
    // chooses Quit → Save All from the tray: the first save panel is then up.
    void pinBothAndSaveAllOnQuit(PictureWindow& wallpaper, const QImage& pattern)
    {
        for (const QRect& area : areas) {
            ASSERT_TRUE(wallpaper.showAndWait());
            ASSERT_TRUE(pin(area));
        }
        wallpaper.hide();
        for (const QRect& area : areas)
            ASSERT_TRUE(waitForPixels(area, pattern, wallpaper.pos()));

        QString why;
        ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("Quit Pelloquin"), &why)) << why.toStdString();
        const QString quitPrompt = QStringLiteral("Save 2 Pelloquins before quitting?");
        ASSERT_TRUE(waitForWindowNamed(quitPrompt)) << "no prompt on Quit";
        ASSERT_TRUE(activateWindowNamed(quitPrompt));
        pressKeys(QStringLiteral("Return"));  // Save All
        ASSERT_TRUE(waitForActiveWindowNamed(QStringLiteral("Save Pelloquin"))) << "no save panel after Save All";
    }
};

}  // namespace

// Quit → Discard → (the notes cannot be saved) Cancel leaves the capture
// pinned and registered, not hidden from the screen and missing from the
// cache: closed afterwards, it comes back by Restore Last.
TEST_F(QuitJourney, DiscardThenCancelKeepsTheCaptureOpenAndRestorable)
{
    FullDisk disk(2048);
    ASSERT_TRUE(disk.mounted());
    writePreferences(setUpDone());
    const QImage pattern = TestEnvironment::patternImage(400, 300, 21);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    QProcessEnvironment onTheSmallDisk;
    onTheSmallDisk.insert(QStringLiteral("XDG_DATA_HOME"), disk.path());
    startReadyProgram({}, onTheSmallDisk);
    const QRect area(340, 280, 220, 160);
    ASSERT_TRUE(pin(area));
    wallpaper.hide();
    ASSERT_TRUE(waitForPixels(area, pattern, wallpaper.pos()));

    // A note whose text cannot be saved, hidden so that it covers nothing.
    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("New PelloquinNote"), &why)) << why.toStdString();
    const QString noteTitle = QStringLiteral("Pelloquin Note");
    ASSERT_TRUE(waitForActiveWindowNamed(noteTitle)) << "the note did not take the keyboard";
    ASSERT_TRUE(waitForLog(QStringLiteral("History saved to disk at "))) << "the new note was not saved";
    ASSERT_TRUE(disk.fill());
    xdotool({"type", "unsaved"});
    ASSERT_TRUE(waitForLog(QStringLiteral("No space left on device"))) << "the note was saved on a full disk?";
    // Hide Note: the second item from the bottom of the note's own menu.
    ASSERT_TRUE(chooseFromNoteMenu(noteTitle, 2)) << "the note's menu did not open";
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowsNamed(noteTitle).isEmpty(); })) << "the note stayed on screen";

    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("Quit Pelloquin"), &why)) << why.toStdString();
    const QString quitPrompt = QStringLiteral("Save Pelloquin before quitting?");
    ASSERT_TRUE(waitForWindowNamed(quitPrompt)) << "no prompt on Quit";
    screenshot(QStringLiteral("quit-prompt"));
    // Discard: the button after Save All, which has the keyboard.
    ASSERT_TRUE(activateWindowNamed(quitPrompt));
    pressKeys(QStringLiteral("Tab"));
    pressKeys(QStringLiteral("space"));
    const QString notesPrompt = QStringLiteral("Sticky Notes Are Not Saved");
    ASSERT_TRUE(waitForWindowNamed(notesPrompt)) << "no word of the unsaved note";
    screenshot(QStringLiteral("notes-not-saved"));
    activateWindowNamed(notesPrompt);
    pressKeys(QStringLiteral("Escape"));  // Cancel
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowsNamed(notesPrompt).isEmpty(); }));
    ASSERT_EQ(program()->state(), QProcess::Running);

    EXPECT_FALSE(captureOver(area).isEmpty()) << "the cancelled quit took the capture off the screen";
    EXPECT_TRUE(waitForPixels(area, pattern, wallpaper.pos())) << "the capture is not shown as it was";
    screenshot(QStringLiteral("after-cancel"));

    // Room again: closed, it goes to the cache, and Restore Last brings it back.
    disk.empty();
    ASSERT_TRUE(chooseFromCaptureMenu(area, QStringLiteral("Close"), &why)) << why.toStdString();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowCovering(area).isEmpty(); })) << "Close left the capture up";
    ASSERT_TRUE(waitForLog(QStringLiteral("Cached screenshot: "))) << "the closed capture was not cached";
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("Restore Last Closed"), &why)) << why.toStdString();
    ASSERT_TRUE(waitForLog(QStringLiteral("Restored screenshot: "))) << "nothing was restored";
    EXPECT_TRUE(waitForPixels(area, pattern, wallpaper.pos())) << "the restored capture differs from the closed one";
}

// Quit → Save All with two captures: the first panel saves, and its capture
// is cached and closed at once, while the second panel is still open; that
// panel cancelled, the other capture carries no annotations, so the program
// ends without another question. At the next start Restore Last brings the
// saved one back.
TEST_F(QuitJourney, SaveAllClosesEachCaptureOnceItIsSaved)
{
    writePreferences(setUpDone());
    const QImage pattern = TestEnvironment::patternImage(700, 300, 23);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    startReadyProgram();
    ASSERT_NO_FATAL_FAILURE(pinBothAndSaveAllOnQuit(wallpaper, pattern));
    QString why;
    const QString saved = profilePath() + QStringLiteral("/saved.png");
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", saved}));
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !QImage(saved).isNull(); }, 10s)) << "nothing was saved";

    // The second panel is up: the saved capture is in the cache and gone.
    ASSERT_TRUE(waitForLog(QStringLiteral("Cached screenshot: "))) << "the saved capture was not cached";
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return captureOver(areas[0]).isEmpty() != captureOver(areas[1]).isEmpty(); }))
        << "the saved capture is still pinned, or both went";
    const QRect savedArea = captureOver(areas[0]).isEmpty() ? areas[0] : areas[1];
    ASSERT_TRUE(waitForActiveWindowNamed(QStringLiteral("Save Pelloquin"))) << "no panel for the second capture";
    ASSERT_EQ(program()->state(), QProcess::Running);
    screenshot(QStringLiteral("second-panel"));
    pressKeys(QStringLiteral("Escape"));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 20s))
        << "the program asked again about a capture without annotations";

    startReadyProgram();
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("Restore Last Closed"), &why)) << why.toStdString();
    ASSERT_TRUE(waitForLog(QStringLiteral("Restored screenshot: "))) << "nothing was restored";
    EXPECT_TRUE(waitForPixels(savedArea, pattern, wallpaper.pos())) << "the saved capture did not come back where it was";
}

// Quit → Save All with two captures, the first panel pointed at a full disk:
// the write fails and the user is told, and the chain stops there. No
// further panel opens, the program does not end, and both captures stay
// pinned as they were, to be saved elsewhere or once there is room.
TEST_F(QuitJourney, SaveAllOntoAFullDiskStopsTheQuitAndLosesNothing)
{
    FullDisk disk;
    ASSERT_TRUE(disk.mounted());
    ASSERT_TRUE(disk.fill());
    writePreferences(setUpDone());
    const QImage pattern = TestEnvironment::patternImage(700, 300, 29);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    startReadyProgram();
    ASSERT_NO_FATAL_FAILURE(pinBothAndSaveAllOnQuit(wallpaper, pattern));
    const QString panel = QStringLiteral("Save Pelloquin");
    const QString saved = disk.path() + QStringLiteral("/saved.png");
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", saved}));
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));

    const QString failed = QStringLiteral("Export Failed");
    ASSERT_TRUE(waitForWindowNamed(failed, 15s)) << "the failed write was not told";
    screenshot(QStringLiteral("export-failed"));
    EXPECT_TRUE(windowsNamed(panel).isEmpty()) << "a save panel is open beside the failure";
    ASSERT_TRUE(activateWindowNamed(failed));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowsNamed(failed).isEmpty(); })) << "the failure alert stayed";

    EXPECT_TRUE(TestEnvironment::staysFalseFor(
        [&] { return !windowsNamed(panel).isEmpty() || program()->state() != QProcess::Running; }, 3s))
        << "the quit went on past the failed write";
    ASSERT_EQ(program()->state(), QProcess::Running) << "the program ended with a capture unsaved";
    screenshot(QStringLiteral("after-failure"));
    for (const QRect& area : areas)
        EXPECT_TRUE(waitForPixels(area, pattern, wallpaper.pos())) << "a capture is gone from the screen";
    EXPECT_FALSE(QFileInfo::exists(saved)) << "a part of a picture was left on the full disk";
}
