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
