// A new user's journeys through the real program, driven only from outside:
// the first-run windows, captures from the tray menu and by hotkey, a stroke,
// the clipboard, closing and restoring, and quitting with the save prompt.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>

using namespace Journey;

namespace {

class FirstRunJourney : public JourneyTest {
protected:
    // Welcome, then onboarding: the user presses Return once on each window,
    // which has the keyboard as soon as it shows (nobody hands it the focus).
    void passFirstRunWindows()
    {
        ASSERT_TRUE(waitForLog(QStringLiteral("Showing Welcome Window")));
        ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Welcome to Pelloquin")));
        ASSERT_TRUE(waitForActiveWindowNamed(QStringLiteral("Welcome to Pelloquin")));
        screenshot(QStringLiteral("welcome"));
        pressKeys(QStringLiteral("Return"));
        ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Permissions Required")));
        ASSERT_TRUE(waitForActiveWindowNamed(QStringLiteral("Permissions Required")));
        screenshot(QStringLiteral("onboarding"));
        // X11 needs no permission, so Continue is enabled from the start.
        pressKeys(QStringLiteral("Return"));
        ASSERT_TRUE(waitForLog(QStringLiteral("completeSetup() started")));
        ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully")));
        EXPECT_TRUE(TestEnvironment::waitFor([] {
            return windowsNamed(QStringLiteral("Welcome to Pelloquin")).isEmpty() &&
                   windowsNamed(QStringLiteral("Permissions Required")).isEmpty();
        }));
    }
};

// The pixels where a horizontal stroke was drawn across `area` at `row`
// differ from the picture; everywhere else they stay the picture's.
struct StrokeCheck {
    int onStroke = 0;   // differing pixels on the stroke's centre line
    int elsewhere = 0;  // differing pixels well away from it
};

StrokeCheck checkStroke(const QImage& shown, QPoint shownOrigin, const QImage& picture, QPoint pictureOrigin,
                        const QRect& area, int row, int from, int to, int corner)
{
    StrokeCheck check;
    for (int x = from; x <= to; ++x) {
        const QPoint p(area.left() + x, area.top() + row);
        if ((shown.pixel(p - shownOrigin) & 0xffffff) != (picture.pixel(p - pictureOrigin) & 0xffffff))
            ++check.onStroke;
    }
    for (int y = 0; y < area.height(); ++y) {
        if (std::abs(y - row) < 20)
            continue;
        for (int x = 0; x < area.width(); ++x) {
            const bool inCorner = (x < corner || x >= area.width() - corner) && (y < corner || y >= area.height() - corner);
            // With corners (a pinned capture on screen), its edge line is left out too.
            const bool onRim = corner > 0 && (x == 0 || y == 0 || x == area.width() - 1 || y == area.height() - 1);
            if (inCorner || onRim)
                continue;
            const QPoint p = area.topLeft() + QPoint(x, y);
            if ((shown.pixel(p - shownOrigin) & 0xffffff) != (picture.pixel(p - pictureOrigin) & 0xffffff))
                ++check.elsewhere;
        }
    }
    return check;
}

}  // namespace

// First run, then the tray menu's capture over a known wallpaper: the pinned
// capture shows the wallpaper's pixels; a pen stroke on it reaches the
// clipboard by hotkey; closing and restoring by hotkey bring back the same
// pixels and stroke; Quit from the tray menu with "Save All" writes the
// capture with its stroke to the file the user names, then ends the program.
TEST_F(FirstRunJourney, TrayCaptureStrokeCopyCloseRestoreAndQuitWithSave)
{
    const QImage pattern = TestEnvironment::patternImage(400, 300, 7);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());

    startProgram();
    passFirstRunWindows();
    if (HasFatalFailure())
        return;

    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("New Capture"), &why)) << why.toStdString();
    ASSERT_TRUE(waitForLog(QStringLiteral("Creating RegionSelector (Delay: 0.0)")));
    ASSERT_TRUE(waitForSelectionPanels());
    screenshot(QStringLiteral("selecting"));
    const QRect area(350, 300, 240, 160);
    ASSERT_TRUE(dragAndPin(area));

    // With the wallpaper gone, the pinned capture alone shows its pixels.
    wallpaper.hide();
    EXPECT_TRUE(waitForPixels(area, pattern, wallpaper.pos()));
    screenshot(QStringLiteral("pinned"));

    // The pen by its key on the capture the user pressed, then a stroke across it.
    ASSERT_FALSE(windowCovering(area).isEmpty()) << "no window of the program covers the capture";
    ASSERT_TRUE(pressCapture(area)) << "pressing the capture did not give it the keyboard";
    ASSERT_TRUE(pressKeys(QStringLiteral("super+alt+p")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Switched to Pen")));
    const int row = 80;
    ASSERT_TRUE(drag(area.topLeft() + QPoint(30, row), area.topLeft() + QPoint(210, row)));
    QImage annotated;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        annotated = grabScreen().copy(area);
        const StrokeCheck check = checkStroke(annotated, area.topLeft(), pattern, wallpaper.pos(), area, row, 40, 200, pinnedCorner);
        return check.onStroke == 161 && check.elsewhere == 0;
    })) << "the stroke is not drawn where the pointer went";
    screenshot(QStringLiteral("stroke"));

    // Copy by hotkey: the clipboard holds the capture with its stroke, at the
    // capture's pixel size.
    ASSERT_TRUE(pressKeys(QStringLiteral("super+shift+c")));
    QImage copied;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(copied = clipboardImage()).isNull(); }, 10s))
        << "nothing on the clipboard after the copy hotkey";
    ASSERT_EQ(copied.size(), area.size());
    const StrokeCheck inCopy = checkStroke(copied, area.topLeft(), pattern, wallpaper.pos(), area, row, 40, 200, 0);
    EXPECT_EQ(inCopy.onStroke, 161);
    EXPECT_EQ(inCopy.elsewhere, 0);
    EXPECT_EQ(mismatches(copied, QRect(40, row, 161, 1), annotated, QPoint()), 0)
        << "the copied stroke differs from the one on screen";

    // Close by hotkey: the capture leaves the screen; restore by hotkey: it
    // comes back where it was, with its stroke.
    ASSERT_TRUE(pressKeys(QStringLiteral("super+w")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Overlay closed, remaining overlays: 0")));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowCovering(area).isEmpty(); }));
    screenshot(QStringLiteral("closed"));
    ASSERT_TRUE(pressKeys(QStringLiteral("super+z")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Restored screenshot: ")));
    EXPECT_TRUE(waitForPixels(area, annotated, area.topLeft())) << "the restored capture differs from the closed one";
    screenshot(QStringLiteral("restored"));

    // Quit from the tray menu; "Save All" is the alert's
    // default; the save panel takes the file's path.
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("Quit Pelloquin"), &why)) << why.toStdString();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Save Pelloquin before quitting?"))) << "no save prompt on Quit";
    screenshot(QStringLiteral("quit-prompt"));
    activateWindowNamed(QStringLiteral("Save Pelloquin before quitting?"));
    pressKeys(QStringLiteral("Return"));
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Save Pelloquin"))) << "no save panel after Save All";
    screenshot(QStringLiteral("save-panel"));
    const QString saved = profilePath() + QStringLiteral("/kept.png");
    activateWindowNamed(QStringLiteral("Save Pelloquin"));
    pressKeys(QStringLiteral("ctrl+a"));
    xdotool({"type", "--delay", "20", saved});
    pressKeys(QStringLiteral("Return"));

    ASSERT_TRUE(TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 20s))
        << "the program did not end after saving";
    EXPECT_EQ(program()->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program()->exitCode(), 0);
    const QImage file(saved);
    ASSERT_FALSE(file.isNull()) << saved.toStdString();
    EXPECT_EQ(file.convertToFormat(QImage::Format_RGB32), copied.convertToFormat(QImage::Format_RGB32));
    EXPECT_TRUE(logText().contains(QStringLiteral("App Terminating")));
}

// First run, then a capture by hotkey over a known pattern: the pinned window
// shows exactly those pixels; a second run skips the first-run windows.
TEST_F(FirstRunJourney, CaptureByHotkeyThenSecondRunSkipsTheFirstRunWindows)
{
    const QImage pattern = TestEnvironment::patternImage(400, 300, 7);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());

    startProgram();
    passFirstRunWindows();
    if (HasFatalFailure())
        return;

    // Super+N (the table's control+N) starts a capture; drag over the pattern.
    ASSERT_TRUE(startCaptureByHotkey());
    screenshot(QStringLiteral("selecting"));
    const QRect area(350, 300, 200, 150);
    ASSERT_TRUE(dragAndPin(area));
    wallpaper.hide();
    EXPECT_TRUE(waitForPixels(area, pattern, wallpaper.pos()));
    screenshot(QStringLiteral("pinned"));

    stopProgram();
    QFile::remove(logPath());  // the second start's lines only
    startProgram();
    ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully")));
    // Read from the screen: neither first-run window comes up while the
    // program settles (the first run showed each within moments).
    const auto firstRunWindowShown = [] {
        return !windowsNamed(QStringLiteral("Welcome to Pelloquin")).isEmpty()
               || !windowsNamed(QStringLiteral("Permissions Required")).isEmpty();
    };
    EXPECT_FALSE(TestEnvironment::waitFor(firstRunWindowShown, 3s)) << "the second run showed a first-run window";
    screenshot(QStringLiteral("second-run"));
    EXPECT_EQ(program()->state(), QProcess::Running);
}
