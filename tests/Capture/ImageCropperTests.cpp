/*
 * Checks how an image region is cut out and how two widgets paint. Cropping clips the region to
 * the source and gives no image when nothing is left. The widget tests render with grab(), which
 * works on widgets that were never shown, and then compare single pixels with the expected
 * colours.
 */
#include "Capture/ImageCropper.h"
#include "Capture/ImagePreviewView.h"
#include "Capture/TransparentOverlayView.h"

#include "support/TestEnvironment.h"

#include <QPainter>

#include <gtest/gtest.h>

TEST(ImageCropper, CutsTheRegionClippedToTheSource)
{
    const QImage source = TestEnvironment::patternImage(300, 200, 5);
    struct Case {
        const char* what;
        QRect region;
        QRect expected;  // the part of the source that comes out
    };
    // Clipping moves the edges and never shifts the content: from -20, a width of 50 ends at
    // column 30, so 30 columns remain. The expected rectangles lie inside the source because
    // QImage::copy would pad anything beyond it.
    const Case cases[] = {
        {"inside", {10, 20, 100, 50}, {10, 20, 100, 50}},
        {"the whole source", {0, 0, 300, 200}, {0, 0, 300, 200}},
        {"past the right and bottom edges", {250, 150, 100, 100}, {250, 150, 50, 50}},
        {"before the left and top edges", {-20, -10, 50, 30}, {0, 0, 30, 20}},
        {"one pixel", {299, 199, 1, 1}, {299, 199, 1, 1}},
    };
    for (const Case& c : cases) {
        const std::optional<QImage> cropped = ImageCropper::crop(source, c.region);
        ASSERT_TRUE(cropped) << c.what;
        EXPECT_EQ(cropped->format(), source.format()) << c.what;
        EXPECT_EQ(cropped->devicePixelRatio(), 1.0) << c.what;
        EXPECT_EQ(*cropped, source.copy(c.expected)) << c.what;
    }
    // Checks the origin against the source directly, without going through copy().
    EXPECT_EQ(ImageCropper::crop(source, {10, 20, 100, 50})->pixel(0, 0), source.pixel(10, 20));
}

TEST(ImageCropper, ARegionThatMissesTheSourceYieldsNothing)
{
    const QImage source = TestEnvironment::patternImage(300, 200, 5);
    // Columns run from 0 to 299, so a region starting at 300 just misses. Regions with a zero or
    // negative side are refused even when their corner is inside.
    const QRect misses[] = {{300, 0, 10, 10}, {0, 200, 10, 10}, {-50, -50, 40, 40}, {10, 10, 0, 5},
                            {10, 10, 5, 0},   {10, 10, -5, -5}, {5000, 5000, 100, 100}};
    for (const QRect& region : misses)
        EXPECT_FALSE(ImageCropper::crop(source, region)) << region.x() << "," << region.y() << " " << region.width()
                                                         << "x" << region.height();
    EXPECT_FALSE(ImageCropper::crop(QImage(), {0, 0, 10, 10}));
}

TEST(ImagePreviewView, PaintsTheImageFromTheTopLeftOverItsBackdrop)
{
    ImagePreviewView view;
    // The view is larger than the image, so stretching or centring it would show: (49, 29) is the
    // image's last pixel and (50, 30) lies just past its corner.
    view.resize(120, 80);
    QImage red(50, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    view.setPreviewImage(red);
    QImage shown = view.grab().toImage();
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(49, 29), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(50, 30), ImagePreviewView::backdropColor());
    EXPECT_EQ(shown.pixelColor(119, 79), ImagePreviewView::backdropColor());

    view.setPreviewImage(std::nullopt);
    EXPECT_FALSE(view.previewImage());
    shown = view.grab().toImage();
    EXPECT_EQ(shown.pixelColor(0, 0), ImagePreviewView::backdropColor());
    view.setPreviewImage(QImage());  // a null image counts as none
    EXPECT_FALSE(view.previewImage());
}

TEST(TransparentOverlayView, LetsWhatLiesBeneathShowThroughAndKeepsItsValues)
{
    QWidget parent;
    parent.resize(60, 40);
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, Qt::blue);
    parent.setPalette(palette);
    // The parent owns the overlay and deletes it when the test ends.
    auto* overlay = new TransparentOverlayView(&parent);
    overlay->setGeometry(0, 0, 60, 40);
    overlay->updateSelection(QRectF(1, 2, 3, 4));
    QImage frame(8, 8, QImage::Format_ARGB32);
    frame.fill(Qt::green);
    overlay->setSurfaceImage(frame);

    // The overlay covers the whole parent, so blue at the centre means it painted nothing there,
    // even with a selection and a surface image set.
    EXPECT_EQ(parent.grab().toImage().pixelColor(30, 20), QColor(Qt::blue));
    EXPECT_EQ(overlay->selectionRect(), QRectF(1, 2, 3, 4));
    EXPECT_EQ(overlay->surfaceImage(), frame);
}
