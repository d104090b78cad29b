/*
 * Checks the step from a selection in global points to a pixel rectangle on one display, and the
 * request values that go with it. Selections count y up from the bottom of the primary screen,
 * while pixel rectangles count y down from the top of their own display, so the expected values
 * include a flip as well as a scale. Resolving cuts to the screen, scales, then rounds outward; a
 * region that fails on the way comes back as a CaptureError instead of a geometry.
 */
#include "Capture/CaptureGeometry.h"
#include "Capture/CaptureRequest.h"
#include "Platform/Desktop.h"

#include <gtest/gtest.h>

namespace {

constexpr DisplayID kRetina = 11;
constexpr DisplayID kSide = 22;
constexpr DisplayID kFlat = 33;

// A 1440×900-point screen of 2880×1800 pixels, a 1920×1080 screen to its
// right at one pixel per point, and a screen with no height.
Desktop makeDesktop()
{
    // Screen rectangles are given y down from the primary's top-left. The side screen is 180
    // points taller than the primary and hangs below it, so in global points it spans y -180 to
    // 900.
    return Desktop({{kRetina, QRectF(0, 0, 1440, 900), {}, 2.0, QStringLiteral("eDP-1")},
                    {kSide, QRectF(1440, 0, 1920, 1080), {}, 1.0, QStringLiteral("HDMI-1")},
                    {kFlat, QRectF(0, 2000, 800, 0), {}, 1.0, QStringLiteral("ghost")}});
}

}  // namespace

TEST(CaptureGeometry, ResolvesTheRetinaExampleToWholePixels)
{
    const Desktop desktop = makeDesktop();
    const auto geometry = CaptureGeometry::resolve(GlobalRect(100, 100, 200, 100), kRetina, desktop);
    ASSERT_TRUE(geometry.ok());
    EXPECT_EQ(geometry.value().scaleX, 2.0);
    EXPECT_EQ(geometry.value().scaleY, 2.0);
    EXPECT_EQ(geometry.value().screenFramePoints, GlobalRect(0, 0, 1440, 900));
    EXPECT_EQ(geometry.value().sourceRectPoints, GlobalRect(100, 100, 200, 100));
    // The top of the selection is at 200 points, or 400 pixels above the bottom of 1800 rows, so
    // the first row is 1800 - 400 = 1400.
    EXPECT_EQ(geometry.value().localPixelRect, QRectF(200, 1400, 400, 200));
}

TEST(CaptureGeometry, CutsToTheScreenAndRoundsEdgesOutward)
{
    const Desktop desktop = makeDesktop();
    struct Case {
        const char* what;
        DisplayID display;
        GlobalRect rect;
        GlobalRect source;
        QRectF pixels;
    };
    // In the fractions case, x runs from 20.6 to 120.8 pixels and widens to 20 and 121, so the
    // width is 101. Its rows run from 1699.4 to 1759.6 and widen to 1699 and 1760, so the height
    // is 61. On the side screen, y -100 is 80 points above that screen's bottom edge at -180, and
    // the first row is 1080 - (80 + 200) = 800.
    const Case cases[] = {
        {"half off the left edge", kRetina, {-100, 0, 200, 100}, {0, 0, 100, 100}, {0, 1600, 200, 200}},
        {"half off the top", kRetina, {0, 850, 100, 100}, {0, 850, 100, 50}, {0, 0, 200, 100}},
        {"fractions widen to the partly covered pixel", kRetina, {10.3, 20.2, 50.1, 30.1},
         {10.3, 20.2, 50.1, 30.1}, {20, 1699, 101, 61}},
        {"an edge exactly on a pixel stays", kRetina, {10.15, 0, 20.35, 10}, {10.15, 0, 20.35, 10}, {20, 1780, 41, 20}},
        {"second screen, local to its own corner", kSide, {1540, -100, 300, 200}, {100, 80, 300, 200},
         {100, 800, 300, 200}},
        {"a flipped rectangle is the same region", kRetina, {300, 200, -200, -100}, {100, 100, 200, 100},
         {200, 1400, 400, 200}},
    };
    for (const Case& c : cases) {
        const auto geometry = CaptureGeometry::resolve(c.rect, c.display, desktop);
        ASSERT_TRUE(geometry.ok()) << c.what;
        const GlobalRect& source = geometry.value().sourceRectPoints;
        // Cutting and shifting doubles can leave tiny residues in the points, hence the tolerance.
        // The pixel edges have been rounded to whole numbers.
        EXPECT_NEAR(source.x, c.source.x, 1e-9) << c.what;
        EXPECT_NEAR(source.y, c.source.y, 1e-9) << c.what;
        EXPECT_NEAR(source.width, c.source.width, 1e-9) << c.what;
        EXPECT_NEAR(source.height, c.source.height, 1e-9) << c.what;
        EXPECT_EQ(geometry.value().localPixelRect, c.pixels) << c.what;
    }
}

TEST(CaptureGeometry, ARoundingHairDoesNotWidenTheRegionByAPixel)
{
    // At 1.5 pixels per point, 0.1 + 5.9 points end at 9.000000000000002
    // pixels: the region ends on pixel 9, not 10.
    const Desktop desktop({{5, QRectF(0, 0, 1280, 800), {}, 1.5, QStringLiteral("fractional")}});
    const auto geometry = CaptureGeometry::resolve(GlobalRect(0.1, 10, 5.9, 20), 5, desktop);
    ASSERT_TRUE(geometry.ok());
    EXPECT_EQ(geometry.value().scaleX, 1.5);
    // The left edge at 0.15 pixels still rounds down to 0. The selection reaches 30 points up,
    // which is 45 of 1200 rows, so it starts on row 1155.
    EXPECT_EQ(geometry.value().localPixelRect, QRectF(0, 1155, 9, 30));
}

TEST(CaptureGeometry, RefusesWhatCannotBeCaptured)
{
    const Desktop desktop = makeDesktop();
    struct Case {
        const char* what;
        DisplayID display;
        GlobalRect rect;
        CaptureError expected;
    };
    // A region must be more than one pixel in both directions. Half a point at two pixels per
    // point is exactly one pixel, from 20 to 21, and is refused. The screen without area reports
    // its own error even though the selection misses it as well, so that check comes before the
    // overlap check.
    const Case cases[] = {
        {"unknown display", 99, {0, 0, 100, 100}, CaptureError::displayNotFound},
        {"screen without area", kFlat, {0, 2000, 100, 100}, CaptureError::captureFailedUnknown},
        {"entirely off the screen", kRetina, {2000, 2000, 100, 100}, CaptureError::legacyCaptureFailed},
        {"half a point wide", kRetina, {10, 10, 0.5, 100}, CaptureError::legacyCaptureFailed},
        {"no area at all", kRetina, {10, 10, 0, 0}, CaptureError::legacyCaptureFailed},
        {"one pixel high at one pixel per point", kSide, {1500, 10, 100, 0.75}, CaptureError::legacyCaptureFailed},
    };
    for (const Case& c : cases) {
        const auto geometry = CaptureGeometry::resolve(c.rect, c.display, desktop);
        ASSERT_FALSE(geometry.ok()) << c.what;
        EXPECT_EQ(geometry.error(), c.expected) << c.what;
    }
}

TEST(CaptureGeometry, ExpectedPixelSizeRoundsHalvesAwayFromZero)
{
    struct Case {
        QSizeF selection;
        GlobalRect frame;
        QSize pixels;
        QSize expected;
    };
    // Each side is scaled by image pixels over frame points: 100.25 × 2880 / 1440 = 200.5 becomes
    // 201, and 100 × 1600 / 1280 is 125. A frame with either side zero gives 0 × 0 for both sides,
    // so there is no division by zero.
    const Case cases[] = {
        {{100.25, 50.25}, {0, 0, 1440, 900}, {2880, 1800}, {201, 101}},
        {{100.2, 50.2}, {0, 0, 1440, 900}, {2880, 1800}, {200, 100}},
        {{10.5, 3.5}, {0, 0, 1000, 1000}, {1000, 1000}, {11, 4}},
        {{-10.5, -3.5}, {0, 0, 1000, 1000}, {1000, 1000}, {-11, -4}},
        {{100, 100}, {0, 0, 1280, 800}, {1600, 1000}, {125, 125}},
        {{100, 100}, {0, 0, 0, 900}, {2880, 1800}, {0, 0}},
        {{100, 100}, {0, 0, 1440, 0}, {2880, 1800}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptureGeometry::expectedPixelSize(c.selection, c.frame, c.pixels), c.expected)
            << c.selection.width() << "x" << c.selection.height();
}

TEST(CaptureRequest, DefaultsAndExactTextForms)
{
    const CaptureRequest request{GlobalRect(1, 2, 3, 4), 7};
    EXPECT_EQ(request.mode, CaptureMode::region);
    EXPECT_EQ(request.dynamicRange, CaptureDynamicRangePreference::hdrCanonical);
    EXPECT_EQ(request.preferredBackend, CaptureBackendPreference::automatic);

    // Going through the full lists means a value added to them is tested for its text form without
    // a change here.
    for (CaptureDynamicRangePreference value : allCaptureDynamicRangePreferences())
        EXPECT_EQ(captureDynamicRangePreferenceFromString(toString(value)), value);
    for (CaptureBackendPreference value : allCaptureBackendPreferences())
        EXPECT_EQ(captureBackendPreferenceFromString(toString(value)), value);
    EXPECT_EQ(toString(CaptureDynamicRangePreference::hdrCanonical), QStringLiteral("hdrCanonical"));
    EXPECT_EQ(toString(CaptureBackendPreference::x11), QStringLiteral("x11"));
    EXPECT_EQ(allCaptureBackendPreferences().size(), 3);
    // Parsing is exact: case matters and spaces are not trimmed, so "hdrcanonical" does not stand
    // in for "hdrCanonical".
    for (const char* text : {"SDR", "hdrcanonical", "", " sdr", "Legacy", "screenCaptureKit"}) {
        EXPECT_FALSE(captureDynamicRangePreferenceFromString(QString::fromLatin1(text))) << text;
        EXPECT_FALSE(captureBackendPreferenceFromString(QString::fromLatin1(text))) << text;
    }
}
