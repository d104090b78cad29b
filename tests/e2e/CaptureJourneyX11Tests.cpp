// Captures as a set-up user makes them: with auto-copy on, from a link handed
// to a second start, on the second of two monitors, on a scaled desktop, and
// delayed, with the keyboard the user's during the countdown.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>

using namespace Journey;

namespace {

class CaptureJourney : public JourneyTest {};

using XTools::TwoMonitors;

}  // namespace

// With auto-copy on, a capture is on the clipboard as soon as it is pinned:
// exactly the selected pixels.
TEST_F(CaptureJourney, AutoCopyPutsTheCaptureOnTheClipboard)
{
    QJsonObject preferences = setUpDone();
    preferences.insert("AutoCopyEnabled", true);
    writePreferences(preferences);
    const QImage pattern = TestEnvironment::patternImage(400, 300, 5);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();

    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(330, 270, 220, 170);
    ASSERT_TRUE(dragAndPin(area));
    screenshot(QStringLiteral("pinned"));
    ASSERT_TRUE(waitForLog(QStringLiteral("Auto-copied screenshot to clipboard")));
    QImage copied;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(copied = clipboardImage()).isNull(); }, 10s))
        << "the clipboard holds no image after an auto-copied capture";
    ASSERT_EQ(copied.size(), area.size());
    EXPECT_EQ(mismatches(copied, copied.rect(), pattern, wallpaper.pos() - area.topLeft()), 0);
}

// While the button is still held, the arrow keys move the selection, a point
// a press and ten with Shift; the capture is taken and pinned where the
// selection ended up, not where the pointer let go.
TEST_F(CaptureJourney, ArrowKeysMoveTheSelectionBeforeTheRelease)
{
    writePreferences(setUpDone());
    const QImage pattern = TestEnvironment::patternImage(400, 300, 3);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();

    ASSERT_TRUE(startCaptureByHotkey());
    const QRect dragged(330, 270, 220, 170);
    const QPoint corner = dragged.topLeft() + QPoint(dragged.width(), dragged.height());
    ASSERT_TRUE(xdotool({"mousemove", QString::number(dragged.left()), QString::number(dragged.top()), "mousedown", "1"}));
    for (int step = 1; step <= 10; ++step) {
        const QPoint at = dragged.topLeft() + (corner - dragged.topLeft()) * step / 10;
        ASSERT_TRUE(xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())}));
    }
    // Right three and Left one, Shift+Down ten and Up one: two right, nine down.
    ASSERT_TRUE(xdotool({"key", "Right", "Right", "Right", "Left", "shift+Down", "Up"}));
    screenshot(QStringLiteral("nudged"));
    ASSERT_TRUE(xdotool({"mouseup", "1"}));
    ASSERT_TRUE(waitForLog(QStringLiteral("OverlayWindow presented")));

    const QRect nudged = dragged.translated(2, 9);
    wallpaper.hide();
    EXPECT_TRUE(waitForPixels(nudged, pattern, wallpaper.pos())) << "the pinned capture is not the moved selection";
    screenshot(QStringLiteral("pinned"));
    QStringList frames;
    for (const Window& window : windowsOf(pid()))
        frames << QStringLiteral("%1,%2 %3x%4").arg(window.frame.x()).arg(window.frame.y()).arg(window.frame.width()).arg(window.frame.height());
    EXPECT_TRUE(frames.contains(QStringLiteral("332,279 220x170"))) << frames.join(QStringLiteral("; ")).toStdString();
}

// A delayed-capture link given to a second start reaches the running program,
// and the second start ends at once. The selection comes up, the countdown
// follows the drag, and the capture takes what the screen shows when the
// countdown ends.
TEST_F(CaptureJourney, DelayedCaptureFromALinkGivenToASecondStart)
{
    writePreferences(setUpDone());
    const QImage before = TestEnvironment::patternImage(400, 300, 2);
    const QImage after = TestEnvironment::patternImage(400, 300, 9);
    PictureWindow wallpaper(before, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();

    QProcess second;
    second.setProcessEnvironment(environment());
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.setStandardOutputFile(QProcess::nullDevice());
    second.start(programBinary(), {"pelloquin://capture-delayed?seconds=3"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return second.state() == QProcess::NotRunning; }, 10s))
        << "the second start did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    ASSERT_TRUE(waitForLog(QStringLiteral("Creating RegionSelector (Delay: 3.0)")));
    ASSERT_TRUE(waitForSelectionPanels());
    screenshot(QStringLiteral("selecting"));
    const QRect area(340, 290, 200, 150);
    ASSERT_TRUE(drag(area.topLeft(), area.topLeft() + QPoint(area.width(), area.height())));
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Pelloquin countdown"))) << "no countdown after the drag";
    // The screen changes while the countdown runs, before anything slower.
    wallpaper.setPicture(after);
    EXPECT_EQ(logCount(QStringLiteral("OverlayWindow presented")), 0) << "captured before the countdown ended";
    screenshot(QStringLiteral("countdown"));

    ASSERT_TRUE(waitForLog(QStringLiteral("OverlayWindow presented"), 1, 15s));
    wallpaper.hide();
    EXPECT_TRUE(waitForPixels(area, after, wallpaper.pos())) << "the capture is not what the screen showed at its end";
    screenshot(QStringLiteral("pinned"));
    EXPECT_TRUE(windowsNamed(QStringLiteral("Pelloquin countdown")).isEmpty());
}

// A capture keeps the pixels it was taken with. The next selection grabs the
// screen into the memory the first grab used; the first capture, taken
// before the screen changed, still shows and copies its own pixels, and the
// second shows the new ones.
TEST_F(CaptureJourney, ACaptureKeepsItsPixelsWhenTheScreenChangesAndAnotherIsTaken)
{
    writePreferences(setUpDone());
    const QImage before = TestEnvironment::patternImage(400, 300, 11);
    const QImage after = TestEnvironment::patternImage(400, 300, 12);
    PictureWindow wallpaper(before, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();

    ASSERT_TRUE(startCaptureByHotkey());
    const QRect first(320, 270, 180, 130);
    ASSERT_TRUE(dragAndPin(first));
    ASSERT_TRUE(waitForLog(QStringLiteral("OverlayWindow presented")));
    wallpaper.setPicture(after);
    const QRect second(520, 400, 160, 120);
    ASSERT_TRUE(waitForPixels(second, after, wallpaper.pos(), 0)) << "the picture did not change on screen";

    ASSERT_TRUE(startCaptureByHotkey());
    ASSERT_TRUE(dragAndPin(second));
    ASSERT_TRUE(waitForLog(QStringLiteral("OverlayWindow presented"), 2));
    wallpaper.hide();
    screenshot(QStringLiteral("two captures"));
    EXPECT_TRUE(waitForPixels(first, before, wallpaper.pos())) << "the first capture shows other pixels";
    EXPECT_TRUE(waitForPixels(second, after, wallpaper.pos())) << "the second capture shows other pixels";

    ASSERT_TRUE(pressCapture(first));
    ASSERT_TRUE(pressKeys(QStringLiteral("super+shift+c")));
    QImage copied;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(copied = clipboardImage()).isNull(); }, 10s))
        << "the clipboard holds no image after copying the first capture";
    ASSERT_EQ(copied.size(), first.size());
    EXPECT_EQ(mismatches(copied, copied.rect(), before, wallpaper.pos() - first.topLeft()), 0)
        << "the first capture's copy holds other pixels than it was taken with";
}

// On the right-hand of two monitors the capture is cut from that monitor and
// pinned where it was taken.
TEST_F(CaptureJourney, CaptureOnTheSecondOfTwoMonitors)
{
    TwoMonitors monitors;
    ASSERT_TRUE(monitors.ok()) << "could not split the screen into two monitors";
    writePreferences(setUpDone());
    const QImage pattern = TestEnvironment::patternImage(400, 300, 4);
    PictureWindow wallpaper(pattern, QPoint(1200, 400));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();

    ASSERT_TRUE(startCaptureByHotkey());
    EXPECT_TRUE(TestEnvironment::waitFor([] { return windowsNamed(QStringLiteral("Pelloquin selection")).size() == 2; }))
        << "one selection panel per monitor";
    screenshot(QStringLiteral("selecting"));
    const QRect area(1250, 450, 240, 180);
    ASSERT_TRUE(dragAndPin(area));
    wallpaper.hide();
    EXPECT_TRUE(waitForPixels(area, pattern, wallpaper.pos()));
    screenshot(QStringLiteral("pinned"));
}

// A monitor unplugged under a pinned capture: the capture comes back onto the
// remaining monitor, whole and unchanged.
TEST_F(CaptureJourney, CaptureOnAnUnpluggedMonitorComesBack)
{
    TwoMonitors monitors;
    ASSERT_TRUE(monitors.ok()) << "could not split the screen into two monitors";
    const QImage pattern = TestEnvironment::patternImage(400, 300, 8);
    PictureWindow wallpaper(pattern, QPoint(1200, 400));
    const QRect area(1300, 500, 200, 150);
    ASSERT_NO_FATAL_FAILURE(pinOverWallpaper(wallpaper, pattern, area));
    const QString capture = windowCovering(area);
    ASSERT_FALSE(capture.isEmpty());

    ASSERT_TRUE(TestEnvironment::runProgram("xrandr", {"--delmonitor", "pelloquin-right"}).isEmpty());
    ASSERT_TRUE(TestEnvironment::waitFor([] { return QGuiApplication::screens().size() == 1; }));
    const QRect left(0, 0, 960, 1080);
    QRect frame;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        for (const Window& window : windowsOf(pid()))
            if (window.id == capture)
                frame = window.frame;
        return left.contains(frame);
    })) << "the capture stayed off screen";
    screenshot(QStringLiteral("rescued"));
    ASSERT_EQ(frame.size(), area.size());
    EXPECT_TRUE(waitForPixels(frame, pattern, frame.topLeft() - (area.topLeft() - wallpaper.pos())));
}

// On a desktop scaled by 2 the capture keeps the screen's device pixels: the
// pinned window shows them one to one and the copy has the screen's pixel count.
TEST_F(CaptureJourney, ScaledDesktopKeepsDevicePixels)
{
    writePreferences(setUpDone());
    const QImage pattern = TestEnvironment::patternImage(400, 300, 6);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    QProcessEnvironment scaled;
    scaled.insert("QT_SCALE_FACTOR", "2");
    startReadyProgram({}, scaled);

    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(340, 290, 200, 150);  // device pixels
    ASSERT_TRUE(dragAndPin(area));
    ASSERT_TRUE(waitForLog(QStringLiteral("Handling capture complete - Image size: 200x150")))
        << "the capture does not have the screen's pixel count";
    wallpaper.hide();
    EXPECT_TRUE(waitForPixels(area, pattern, wallpaper.pos(), 2 * pinnedCorner));
    screenshot(QStringLiteral("pinned"));

    ASSERT_TRUE(pressKeys(QStringLiteral("super+shift+c")));
    QImage copied;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(copied = clipboardImage()).isNull(); }, 10s));
    ASSERT_EQ(copied.size(), area.size());
    EXPECT_EQ(mismatches(copied, copied.rect(), pattern, wallpaper.pos() - area.topLeft()), 0);
}

// On a desktop scaled by 2 a point is two device pixels, and a selection may
// start or end between two points. Such a capture is pinned where it was
// taken, pixel for pixel: its window, made of whole points, is one device
// pixel larger on a side where it must be, and that pixel is drawn as the
// window's edge.
TEST_F(CaptureJourney, ScaledDesktopPinsEdgesBetweenPointsPixelForPixel)
{
    writePreferences(setUpDone());
    const QImage pattern = TestEnvironment::patternImage(600, 440, 7);
    PictureWindow wallpaper(pattern, QPoint(200, 200));
    ASSERT_TRUE(wallpaper.showAndWait());
    QProcessEnvironment scaled;
    scaled.insert("QT_SCALE_FACTOR", "2");
    startReadyProgram({}, scaled);

    const struct {
        const char* edges;
        QRect area;  // device pixels
    } cases[] = {
        {"odd left and top, odd size", QRect(211, 211, 201, 151)},
        {"even left and top, odd size", QRect(450, 212, 201, 151)},
        {"odd left and top, even size", QRect(211, 401, 200, 150)},
        {"odd left, even top, odd width, even height", QRect(451, 402, 201, 150)},
    };
    int pinned = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edges);
        ASSERT_TRUE(startCaptureByHotkey());
        ASSERT_TRUE(dragAndPin(c.area));
        ASSERT_TRUE(waitForLog(QStringLiteral("OverlayWindow presented"), ++pinned));
        EXPECT_TRUE(waitForLog(QStringLiteral("Handling capture complete - Image size: %1x%2")
                                   .arg(c.area.width())
                                   .arg(c.area.height())))
            << "the capture does not have the selection's pixel count";
    }
    wallpaper.hide();
    screenshot(QStringLiteral("pinned"));
    const QList<Window> windows = windowsOf(pid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edges);
        EXPECT_TRUE(waitForPixels(c.area, pattern, wallpaper.pos(), 2 * pinnedCorner))
            << "the capture is not shown pixel for pixel where it was taken";
        const auto window = std::find_if(windows.begin(), windows.end(), [&](const Window& w) {
            return w.frame.contains(c.area) && w.frame.width() <= c.area.width() + 2;
        });
        ASSERT_NE(window, windows.end()) << "no window of the capture covers its area";
        const QRect frame = window->frame;
        EXPECT_LE(c.area.left() - frame.left(), 1);
        EXPECT_LE(c.area.top() - frame.top(), 1);
        EXPECT_LE(frame.right() - c.area.right(), 1);
        EXPECT_LE(frame.bottom() - c.area.bottom(), 1);
    }
}

// Escape cancels a delayed capture all through its countdown, though the
// selection's windows are gone, and whichever program is in front: the
// countdown takes only that key from the desktop, so what the user types into
// another program meanwhile reaches it. Without a compositor the countdown's
// bubble is cut to its rounded shape.
TEST_F(CaptureJourney, EscapeCancelsTheCountdownAndOtherKeysReachTheActiveProgram)
{
    QJsonObject preferences = setUpDone();
    preferences.insert("LastDelayedCaptureSeconds", 6);
    writePreferences(preferences);
    const QImage pattern = TestEnvironment::patternImage(400, 300, 5);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();
    const QRect area(340, 290, 200, 150);

    const auto startCountdown = [&](int round) {
        const int before = logCount(QStringLiteral("Creating RegionSelector (Delay: 6.0)"));
        return pressKeys(QStringLiteral("super+shift+n")) &&
               waitForLog(QStringLiteral("Creating RegionSelector (Delay: 6.0)"), before + 1) && waitForSelectionPanels() &&
               drag(area.topLeft(), area.topLeft() + QPoint(area.width(), area.height())) &&
               waitForWindowNamed(QStringLiteral("Pelloquin countdown")) && (screenshot(QString("countdown-%1").arg(round)), true);
    };
    const auto countdownEnds = [] {
        return TestEnvironment::waitFor([] { return windowsNamed(QStringLiteral("Pelloquin countdown")).isEmpty(); });
    };

    ASSERT_TRUE(startCountdown(1)) << "no countdown after the drag";
    const QList<Window> bubbles = windowsNamed(QStringLiteral("Pelloquin countdown"));
    ASSERT_EQ(bubbles.size(), 1);
    const QRect bubble = bubbles.first().frame;
    const QImage screen = grabScreen();
    // The bubble's corner shows what lies behind it, its middle is the bubble.
    EXPECT_EQ(screen.pixel(bubble.topLeft()) & 0xffffff, pattern.pixel(bubble.topLeft() - wallpaper.pos()) & 0xffffff);
    EXPECT_EQ(screen.pixelColor(bubble.left() + 4, bubble.center().y()), QColor(48, 48, 48));

    // The panels are gone: Escape still ends the capture, with nothing pinned.
    ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
    EXPECT_TRUE(countdownEnds()) << "Escape left the countdown running";

    // Another program is made the active one while the countdown runs: the
    // keys typed there are its own, and Escape still cancels.
    QLineEdit other;
    other.setWindowTitle(QStringLiteral("countdown-other"));
    other.setGeometry(1300, 700, 300, 40);
    other.show();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("countdown-other")));
    ASSERT_TRUE(startCountdown(2)) << "no second countdown";
    ASSERT_TRUE(activateWindowNamed(QStringLiteral("countdown-other")));
    ASSERT_TRUE(waitForActiveWindowNamed(QStringLiteral("countdown-other")));
    ASSERT_TRUE(xdotool({"key", "h", "e", "y"}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return other.text() == QStringLiteral("hey"); }, 3s))
        << "keys typed during the countdown did not reach the active program: \"" << other.text().toStdString() << '"';
    ASSERT_FALSE(windowsNamed(QStringLiteral("Pelloquin countdown")).isEmpty()) << "the countdown ended too soon to tell";
    ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
    EXPECT_TRUE(countdownEnds()) << "Escape in another program left the countdown running";

    // Longer than either countdown would have run: nothing was captured.
    EXPECT_FALSE(waitForLog(QStringLiteral("OverlayWindow presented"), 1, 7s)) << "captured after Escape";
}
