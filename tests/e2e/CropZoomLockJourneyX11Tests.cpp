// Trimming, zooming and locking a pinned capture in the running program,
// with the pointer as a user does: a crop dragged over the capture, the zoom
// chosen from its menu or toggled by a double click, and the two locks from
// its menu, each checked on the screen and at the X server.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QColor>
#include <QPainter>

using namespace Journey;

namespace {

// Squares of `block` pixels, each of its own colour: scaled up, the middle
// of each square keeps its colour exactly, however the scaling smooths.
QImage blocks(QSize squares, int block)
{
    QImage image(squares * block, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        for (int y = 0; y < squares.height(); ++y)
            for (int x = 0; x < squares.width(); ++x)
                painter.fillRect(x * block, y * block, block, block,
                                 QColor((x * 37 + 20) % 256, (y * 53 + 40) % 256, (x * y * 11 + 90) % 256));
    }
    return image;
}

class CropZoomLockJourney : public JourneyTest {
protected:
    bool waitForFrame(const QString& id, const QRect& frame)
    {
        return TestEnvironment::waitFor([&] { return frameOf(id) == frame; }, 10s);
    }

    // How many of the picture's squares show their own colour at their
    // middle, with the picture shown scaled by `zoom` from `topLeft`.
    static int squaresShown(const QImage& screen, const QImage& picture, int block, double zoom, QPoint topLeft)
    {
        int shown = 0;
        for (int y = block / 2; y < picture.height(); y += block)
            for (int x = block / 2; x < picture.width(); x += block) {
                const QPoint on = topLeft + QPoint(int(x * zoom), int(y * zoom));
                shown += screen.rect().contains(on) && (screen.pixel(on) & 0xffffff) == (picture.pixel(x, y) & 0xffffff);
            }
        return shown;
    }
};

}  // namespace

// Crop from the capture's menu, then a selection dragged over it: the capture
// becomes the selected pixels, in a window of their size whose lower-left
// corner stays where it was, on the screen and in the copy.
TEST_F(CropZoomLockJourney, ACropDraggedOverTheCaptureKeepsJustThoseCapturePixels)
{
    const QImage pattern = TestEnvironment::patternImage(400, 300, 9);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    const QRect area(340, 290, 300, 200);
    ASSERT_NO_FATAL_FAILURE(pinOverWallpaper(wallpaper, pattern, area));
    const QString capture = captureOver(area);
    ASSERT_FALSE(capture.isEmpty());

    QString why;
    ASSERT_TRUE(chooseFromCaptureMenu(area, QStringLiteral("Crop"), &why)) << why.toStdString();
    ASSERT_TRUE(waitForLog(QStringLiteral("Crop mode started")));
    // From 60, 40 to 220, 150 of the capture: 160 x 110 of its pixels.
    const QRect cut(60, 40, 160, 110);
    ASSERT_TRUE(drag(area.topLeft() + cut.topLeft(), area.topLeft() + cut.topLeft() + QPoint(cut.width(), cut.height())));

    // The window shrinks to the cut with its lower-left corner in place:
    // from (340, 490) up 110 and right 160.
    const QRect shrunk(340, 380, 160, 110);
    EXPECT_TRUE(waitForFrame(capture, shrunk)) << "the capture's window is " << frameOf(capture).x() << ","
                                               << frameOf(capture).y() << " " << frameOf(capture).width() << "x"
                                               << frameOf(capture).height();
    screenshot(QStringLiteral("cut"));
    const QPoint inPattern = area.topLeft() - wallpaper.pos() + cut.topLeft();
    // The crop handles stay on the edges until crop mode ends; inside them
    // every pixel is the wallpaper's from (40 + 60, 40 + 40) on.
    EXPECT_TRUE(waitForPixels(shrunk.adjusted(10, 10, -10, -10), pattern, shrunk.topLeft() - inPattern, 0))
        << "the cut shows other pixels";

    ASSERT_TRUE(pressKeys(QStringLiteral("super+shift+c")));
    QImage copied;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return (copied = clipboardImage()).size() == cut.size(); }, 10s))
        << "the copy is " << copied.width() << "x" << copied.height();
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), pattern.copy(QRect(inPattern, cut.size())).convertToFormat(QImage::Format_RGB32));
}

// The zoom chosen from the capture's menu: at 200% the window is twice the
// capture's size around the same middle and shows each capture pixel twice
// as large; 50% halves it, and 100% gives the capture back pixel for pixel.
TEST_F(CropZoomLockJourney, TheZoomFromTheMenuScalesTheWindowAndItsPixelsAroundItsMiddle)
{
    constexpr int block = 16;
    const QImage picture = blocks({15, 10}, block);  // 240 x 160
    PictureWindow wallpaper(picture, QPoint(400, 300));
    const QRect area(400, 300, 240, 160);  // its middle is (520, 380)
    ASSERT_NO_FATAL_FAILURE(pinOverWallpaper(wallpaper, picture, area));
    const QString capture = captureOver(area);
    ASSERT_FALSE(capture.isEmpty());
    const int squares = 15 * 10;

    const struct {
        const char* item;
        double zoom;
        QRect frame;
    } steps[] = {
        {"200%", 2.0, QRect(280, 220, 480, 320)},
        {"50%", 0.5, QRect(460, 340, 120, 80)},
        {"100% (Actual Size)", 1.0, QRect(400, 300, 240, 160)},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.item);
        const QRect now = frameOf(capture);
        QString why;
        ASSERT_TRUE(chooseFromCaptureSubmenu(now, QStringLiteral("Zoom"), QString::fromLatin1(step.item), &why))
            << why.toStdString();
        EXPECT_TRUE(waitForFrame(capture, step.frame))
            << "the capture's window is " << frameOf(capture).width() << "x" << frameOf(capture).height() << " at "
            << frameOf(capture).x() << "," << frameOf(capture).y();
        // Every square but those under the rounded corners shows its colour
        // where the zoom puts it.
        int shown = 0;
        EXPECT_TRUE(TestEnvironment::waitFor([&] {
            shown = squaresShown(grabScreen(), picture, block, step.zoom, step.frame.topLeft());
            return shown >= squares - 4;
        })) << shown << " of " << squares << " squares show their colour";
        screenshot(QStringLiteral("zoom-%1").arg(step.zoom));
    }
    EXPECT_TRUE(waitForPixels(area, picture, area.topLeft())) << "100% is not the capture pixel for pixel";
}

// The lock keeps a click from closing the capture and nothing else: a double
// click still steps the zoom, and the capture still follows a drag. Unlocked,
// a click closes it again.
TEST_F(CropZoomLockJourney, ALockedCaptureStaysOnAClickYetZoomsAndMoves)
{
    constexpr int block = 16;
    const QImage picture = blocks({15, 10}, block);
    PictureWindow wallpaper(picture, QPoint(400, 300));
    const QRect area(400, 300, 240, 160);
    ASSERT_NO_FATAL_FAILURE(pinOverWallpaper(wallpaper, picture, area));
    const QString capture = captureOver(area);
    ASSERT_FALSE(capture.isEmpty());

    QString why;
    ASSERT_TRUE(chooseFromCaptureMenu(area, QStringLiteral("Lock Pelloquin"), &why)) << why.toStdString();
    const QPoint middle = area.center();
    const auto clickAt = [](QPoint at, int repeat) {
        return xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "--repeat",
                        QString::number(repeat), "--delay", "80", "1"});
    };
    const int closed = logCount(QStringLiteral("Overlay closed"));
    ASSERT_TRUE(clickAt(middle + QPoint(30, 20), 1));
    EXPECT_FALSE(waitForLog(QStringLiteral("Overlay closed"), closed + 1, 2s)) << "a click closed the locked capture";
    ASSERT_EQ(frameOf(capture), area) << "the locked capture is gone or moved";

    // A double click steps the zoom from 100% to 150% around the middle.
    ASSERT_TRUE(clickAt(middle, 2));
    const QRect zoomed(340, 260, 360, 240);
    EXPECT_TRUE(waitForFrame(capture, zoomed)) << "the double click did not zoom the locked capture; it is "
                                               << frameOf(capture).width() << "x" << frameOf(capture).height();
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        return squaresShown(grabScreen(), picture, block, 1.5, zoomed.topLeft()) >= 150 - 4;
    })) << "the squares are not shown at 150%";
    screenshot(QStringLiteral("locked-zoomed"));

    // Dragged, it follows the pointer.
    ASSERT_TRUE(drag(middle, middle + QPoint(-120, 90)));
    EXPECT_TRUE(waitForFrame(capture, zoomed.translated(-120, 90))) << "the locked capture did not follow a drag";
    EXPECT_EQ(logCount(QStringLiteral("Overlay closed")), closed);

    // Unlocked, a click closes it.
    const QRect moved = zoomed.translated(-120, 90);
    ASSERT_TRUE(chooseFromCaptureMenu(moved, QStringLiteral("Unlock Pelloquin"), &why)) << why.toStdString();
    ASSERT_TRUE(clickAt(moved.center() + QPoint(30, 20), 1));
    EXPECT_TRUE(waitForLog(QStringLiteral("Overlay closed"), closed + 1)) << "a click left the unlocked capture open";
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return frameOf(capture).isEmpty(); }));
}

// Lock to Display keeps a capture on the workspace it is on; the others, and
// this one once unlocked, show on every workspace.
TEST_F(CropZoomLockJourney, LockToDisplayKeepsTheCaptureOnItsWorkspace)
{
    bool ok = false;
    const int desktops = TestEnvironment::runProgram(QStringLiteral("xdotool"), {"get_num_desktops"}, &ok).trimmed().toInt();
    ASSERT_TRUE(ok && desktops >= 2) << "the window manager offers one workspace";
    const QImage pattern = TestEnvironment::patternImage(700, 300, 11);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    const QRect kept(340, 290, 240, 160);
    const QRect roaming(640, 290, 240, 160);
    ASSERT_NO_FATAL_FAILURE(pinOverWallpaper(wallpaper, pattern, kept));
    ASSERT_TRUE(wallpaper.showAndWait());
    ASSERT_TRUE(pin(roaming));
    wallpaper.hide();
    const QString keptCapture = captureOver(kept);
    const QString roamingCapture = captureOver(roaming);
    ASSERT_FALSE(keptCapture.isEmpty());
    ASSERT_FALSE(roamingCapture.isEmpty());

    QString why;
    ASSERT_TRUE(chooseFromCaptureMenu(kept, QStringLiteral("Lock to Display"), &why)) << why.toStdString();
    const auto toWorkspace = [](int number) {
        return xdotool({"set_desktop", QString::number(number)}) && TestEnvironment::waitFor([&] {
                   bool ran = false;
                   return TestEnvironment::runProgram(QStringLiteral("xdotool"), {"get_desktop"}, &ran).trimmed().toInt() == number;
               });
    };
    // Wait for the pin: the capture's own workspace at the X server.
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        return TestEnvironment::runProgram(QStringLiteral("xprop"), {"-id", keptCapture, "_NET_WM_DESKTOP"}).trimmed().endsWith("= 0");
    })) << "the locked capture is not on workspace 0 alone";
    ASSERT_TRUE(toWorkspace(1));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return frameOf(keptCapture).isEmpty() && !frameOf(roamingCapture).isEmpty(); }))
        << "on the second workspace the locked capture shows or the other one does not";
    screenshot(QStringLiteral("second-workspace"));
    ASSERT_TRUE(toWorkspace(0));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return frameOf(keptCapture) == kept; })) << "the locked capture left its workspace";

    // Unlocked, it goes with the user to the second workspace.
    ASSERT_TRUE(chooseFromCaptureMenu(kept, QStringLiteral("Lock to Display"), &why)) << why.toStdString();
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        return TestEnvironment::runProgram(QStringLiteral("xprop"), {"-id", keptCapture, "_NET_WM_DESKTOP"})
            .trimmed()
            .endsWith("= 4294967295");
    })) << "the unlocked capture is not on every workspace";
    ASSERT_TRUE(toWorkspace(1));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return frameOf(keptCapture) == kept && frameOf(roamingCapture) == roaming; }))
        << "the unlocked capture is not shown on the second workspace";
    screenshot(QStringLiteral("unlocked-second-workspace"));
    ASSERT_TRUE(toWorkspace(0));
}
