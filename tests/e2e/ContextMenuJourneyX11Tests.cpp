// The capture's context menu in the running program: a right click on a pinned
// capture opens it, and its commands reach that capture.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

using namespace Journey;

namespace {

class ContextMenuJourney : public JourneyTest {
protected:
    // Right-clicks the middle of `area` and waits for the menu: a tall window
    // of ours whose corner is at the click.
    bool openMenuOver(const QRect& area)
    {
        const QPoint click = area.center();
        const auto menuShown = [&] {
            for (const Window& window : windowsOf(pid()))
                if (window.frame.height() > 300 && (window.frame.topLeft() - click).manhattanLength() < 40)
                    return true;
            return false;
        };
        return xdotool({"mousemove", QString::number(click.x()), QString::number(click.y()), "click", "3"}) &&
               TestEnvironment::waitFor(menuShown, 10s);
    }
};

}  // namespace

// Copy from the menu puts exactly the capture on the clipboard; Hide takes the
// capture off the screen.
TEST_F(ContextMenuJourney, CopyAndHideFromTheCapturesMenu)
{
    writePreferences(setUpDone());
    const QImage pattern = TestEnvironment::patternImage(400, 300, 9);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();

    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(330, 270, 240, 180);
    ASSERT_TRUE(dragAndPin(area));
    wallpaper.hide();
    ASSERT_TRUE(waitForPixels(area, pattern, wallpaper.pos()));

    ASSERT_TRUE(openMenuOver(area)) << "no menu opened on the capture";
    screenshot(QStringLiteral("menu"));
    // From the end of the menu: Close, Hide, Share, Copy.
    ASSERT_TRUE(xdotool({"key", "Up", "Up", "Up", "Up", "Return"}));
    QImage copied;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(copied = clipboardImage()).isNull(); }, 10s))
        << "the clipboard holds no image after Copy";
    ASSERT_EQ(copied.size(), area.size());
    EXPECT_EQ(mismatches(copied, copied.rect(), pattern, wallpaper.pos() - area.topLeft()), 0);

    ASSERT_TRUE(openMenuOver(area)) << "no menu opened on the capture a second time";
    ASSERT_TRUE(xdotool({"key", "Up", "Up", "Return"}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowCovering(area).isEmpty(); })) << "Hide left the capture up";
    screenshot(QStringLiteral("hidden"));
}
