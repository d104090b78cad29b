// The capture's context menu in the running program: a right click on a pinned
// capture opens it, and its commands reach that capture.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

using namespace Journey;

namespace {

class ContextMenuJourney : public JourneyTest {};

}  // namespace

// Copy from the menu puts exactly the capture on the clipboard; Hide takes the
// capture off the screen.
TEST_F(ContextMenuJourney, CopyAndHideFromTheCapturesMenu)
{
    const QImage pattern = TestEnvironment::patternImage(400, 300, 9);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    const QRect area(330, 270, 240, 180);
    ASSERT_NO_FATAL_FAILURE(pinOverWallpaper(wallpaper, pattern, area));

    QRect menu = openMenuOver(area);
    ASSERT_FALSE(menu.isEmpty()) << "no menu opened on the capture";
    screenshot(QStringLiteral("menu"));
    ASSERT_TRUE(clickMenuItem(menu, QStringLiteral("Copy Image"))) << "no Copy Image item in the menu";
    QImage copied;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(copied = clipboardImage()).isNull(); }, 10s))
        << "the clipboard holds no image after Copy";
    ASSERT_EQ(copied.size(), area.size());
    EXPECT_EQ(mismatches(copied, copied.rect(), pattern, wallpaper.pos() - area.topLeft()), 0);

    menu = openMenuOver(area);
    ASSERT_FALSE(menu.isEmpty()) << "no menu opened on the capture a second time";
    ASSERT_TRUE(clickMenuItem(menu, QStringLiteral("Hide"))) << "no Hide item in the menu";
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowCovering(area).isEmpty(); })) << "Hide left the capture up";
    screenshot(QStringLiteral("hidden"));

    // Hidden, not closed: the tray offers it back, and back it comes unchanged.
    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("Unhide All Pelloquins"), &why)) << why.toStdString();
    EXPECT_TRUE(waitForPixels(area, pattern, wallpaper.pos())) << "the hidden capture did not come back";
    EXPECT_EQ(logCount(QStringLiteral("Overlay closed")), 0);
    screenshot(QStringLiteral("unhidden"));
}
