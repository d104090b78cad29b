#include "Capture/RegionCrop.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

void expectRect(const GlobalRect& actual, const GlobalRect& expected, const char* what)
{
    EXPECT_DOUBLE_EQ(actual.x, expected.x) << what;
    EXPECT_DOUBLE_EQ(actual.y, expected.y) << what;
    EXPECT_DOUBLE_EQ(actual.width, expected.width) << what;
    EXPECT_DOUBLE_EQ(actual.height, expected.height) << what;
}

}  // namespace

TEST(RegionCrop, MapsGlobalPointsToImagePixels)
{
    const GlobalRect primary(0, 0, 1920, 1080);
    const struct {
        const char* what;
        GlobalRect selection;
        GlobalRect screen;
        QSize image;
        QRect crop;
        GlobalRect captured;
    } cases[] = {
        {"scale 1, whole points", {100, 80, 300, 200}, primary, {1920, 1080}, {100, 800, 300, 200}, {100, 80, 300, 200}},
        {"touching the top edge starts on the first row", {0, 980, 50, 100}, primary, {1920, 1080}, {0, 0, 50, 100},
         {0, 980, 50, 100}},
        {"touching the bottom edge ends on the last row", {10, 0, 50, 100}, primary, {1920, 1080}, {10, 980, 50, 100},
         {10, 0, 50, 100}},
        {"scale 2 widens fractions outwards: 10.3 + 100 points is pixels 20 to 221", {10.3, 500, 100, 50}, primary,
         {3840, 2160}, {20, 1060, 201, 100}, {10, 500, 100.5, 50}},
        {"a display left of and above the primary one", {-1500, 1200, 300, 200}, {-1920, 1080, 1920, 1080},
         {1920, 1080}, {420, 760, 300, 200}, {-1500, 1200, 300, 200}},
        {"running past the right and top edges is clipped to the display", {1800, 1000, 300, 200}, primary,
         {1920, 1080}, {1800, 0, 120, 80}, {1800, 1000, 120, 80}},
        {"per-axis scale from the image, not the backing scale", {0, 0, 960, 540}, primary, {960, 540},
         {0, 270, 480, 270}, {0, 0, 960, 540}},
    };
    for (const auto& c : cases) {
        const RegionCrop crop = RegionCrop::plan(c.selection, c.screen, c.image);
        EXPECT_EQ(crop.cropRect, c.crop) << c.what;
        EXPECT_TRUE(crop.isUsable()) << c.what;
        expectRect(crop.capturedRect, c.captured, c.what);
    }
}

TEST(RegionCrop, RefusesCropsOfOnePixelOrLess)
{
    const GlobalRect primary(0, 0, 1920, 1080);
    const struct {
        const char* what;
        GlobalRect selection;
    } cases[] = {
        {"entirely left of the display", {-500, 100, 200, 200}},
        {"entirely above the display", {100, 1080, 200, 200}},
        {"one pixel wide", {100, 100, 1, 200}},
        {"one pixel high inside, the rest outside", {100, 1079, 200, 200}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(RegionCrop::plan(c.selection, primary, {1920, 1080}).isUsable()) << c.what;

    EXPECT_FALSE(RegionCrop::plan({0, 0, 10, 10}, {0, 0, 0, 0}, {100, 100}).isUsable()) << "a screen without area";
    EXPECT_FALSE(RegionCrop::plan({0, 0, 10, 10}, primary, {}).isUsable()) << "no image";
}

TEST(RegionCrop, CutsExactlyThePlannedPixels)
{
    const QImage display = TestEnvironment::patternImage(400, 300, 3);
    const RegionCrop crop = RegionCrop::plan({50, 100, 120, 80}, {0, 0, 400, 300}, display.size());
    const QImage cut = RegionCrop::cut(display, crop.cropRect);

    ASSERT_EQ(cut.size(), QSize(120, 80));
    EXPECT_EQ(cut, display.copy(50, 120, 120, 80));
}

namespace {

// A display image over memory the test owns, like a screen grab over a
// shared memory segment: `given` turns true once the last image that shows
// the memory is gone, when the grabber may fill it with the next grab.
struct GrabMemory {
    explicit GrabMemory(const QImage& picture) : pixels(picture.convertToFormat(QImage::Format_RGB32)) {}

    QImage image()
    {
        given = false;
        return QImage(pixels.bits(), pixels.width(), pixels.height(), pixels.bytesPerLine(), QImage::Format_RGB32,
                      [](void* flag) { *static_cast<bool*>(flag) = true; }, &given);
    }

    QImage pixels;
    bool given = true;
};

int differingPixels(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size())
        return -1;
    int differing = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            differing += actual.pixel(x, y) != expected.pixel(x, y);
    return differing;
}

}  // namespace

// The crop is exactly the pixels of its rectangle, clipped to the image, at
// the image's pixel ratio, for every format a display image comes in.
TEST(RegionCrop, CutsExactlyTheRectanglesPixels)
{
    const QImage picture = TestEnvironment::patternImage(64, 48, 3);
    const struct {
        const char* what;
        QImage::Format format;
        QRect rect;
        QRect expected;
    } cases[] = {
        {"inside", QImage::Format_RGB32, {5, 7, 20, 11}, {5, 7, 20, 11}},
        {"the whole image", QImage::Format_RGB32, {0, 0, 64, 48}, {0, 0, 64, 48}},
        {"on the right and bottom edges", QImage::Format_ARGB32_Premultiplied, {50, 40, 14, 8}, {50, 40, 14, 8}},
        {"past the edges, clipped", QImage::Format_ARGB32, {-3, 30, 80, 40}, {0, 30, 64, 18}},
        {"three bytes a pixel", QImage::Format_RGB888, {9, 1, 31, 17}, {9, 1, 31, 17}},
        {"sixteen bits a pixel", QImage::Format_RGB16, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        QImage source = picture.convertToFormat(c.format);
        source.setDevicePixelRatio(2);
        const QImage crop = RegionCrop::cut(source, c.rect);
        EXPECT_EQ(crop.format(), source.format()) << c.what;
        EXPECT_EQ(crop.devicePixelRatio(), 2) << c.what;
        EXPECT_EQ(differingPixels(crop, source.copy(c.expected)), 0) << c.what;
    }
    EXPECT_TRUE(RegionCrop::cut(picture, QRect(70, 0, 5, 5)).isNull()) << "a rectangle beside the image";
}

// The crop shares the display image's memory rather than copying it, and
// owns its share: the memory is neither reused while the crop or a copy of
// it lives (its pixels stay right when every other owner of the display
// image has let go) nor kept a moment longer.
TEST(RegionCrop, TheCropHoldsTheDisplayImagesMemoryUntilItsLastCopyGoes)
{
    const QImage picture = TestEnvironment::patternImage(200, 120, 4);
    GrabMemory memory(picture);
    QImage crop;
    {
        QImage grab = memory.image();
        crop = RegionCrop::cut(grab, QRect(30, 20, 100, 60));
        EXPECT_EQ(crop.constBits(), grab.constBits() + 20 * grab.bytesPerLine() + 30 * 4) << "the pixels were copied";
    }
    EXPECT_FALSE(memory.given) << "the display image's memory went back while its crop still shows it";
    const QImage expected = picture.convertToFormat(QImage::Format_RGB32).copy(30, 20, 100, 60);
    EXPECT_EQ(differingPixels(crop, expected), 0);

    QImage copy = crop;
    crop = QImage();
    EXPECT_FALSE(memory.given) << "the memory went back while a copy of the crop still shows it";
    copy = QImage();
    EXPECT_TRUE(memory.given) << "the memory is kept after the last copy of the crop went";
}

// Painting on a crop changes the crop alone: the display image, which the
// selection and other crops may still show, keeps its pixels.
TEST(RegionCrop, WritingToTheCropNeverWritesToTheDisplayImage)
{
    const QImage picture = TestEnvironment::patternImage(80, 60, 5);
    GrabMemory memory(picture);
    const QImage grab = memory.image();
    QImage crop = RegionCrop::cut(grab, QRect(10, 10, 40, 30));
    crop.fill(Qt::black);
    EXPECT_EQ(differingPixels(grab, picture.convertToFormat(QImage::Format_RGB32)), 0);
    EXPECT_EQ(crop.pixel(0, 0), qRgb(0, 0, 0));
}
