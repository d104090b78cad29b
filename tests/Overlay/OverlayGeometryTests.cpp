#include "Overlay/OverlayGeometry.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace {

constexpr std::array<double, 5> kLevels{0.5, 1.0, 1.5, 2.0, 3.0};

TEST(OverlayGeometry, WindowSizeFollowsPixelsZoomAndScale)
{
    EXPECT_EQ(OverlayGeometry::windowSize({1000, 600}, 1.0, 2.0), QSizeF(500, 300));
    EXPECT_EQ(OverlayGeometry::windowSize({1000, 600}, 2.0, 2.0), QSizeF(1000, 600));
    EXPECT_EQ(OverlayGeometry::windowSize({800, 600}, 0.5, 1.0), QSizeF(400, 300));
}

TEST(OverlayGeometry, ZoomCycleAndRestoredZoom)
{
    struct Case { double zoom; double next; double restored; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.5, 1.0, 0.5}, {1.0, 1.5, 1.0}, {1.5, 2.0, 1.5}, {2.0, 3.0, 2.0}, {3.0, 0.5, 3.0},
        {1.25, 1.0, 1.0}, {0.0, 1.0, 1.0}, {-2.0, 1.0, 1.0}, {nan, 1.0, 1.0}, {inf, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        EXPECT_EQ(OverlayGeometry::nextZoom(c.zoom, kLevels), c.next);
        EXPECT_EQ(OverlayGeometry::sanitizedZoom(c.zoom, kLevels), c.restored);
    }
    EXPECT_FALSE(OverlayGeometry::isZoomLevel(1.25, kLevels));
    EXPECT_TRUE(OverlayGeometry::isZoomLevel(2.0, kLevels));
}

TEST(OverlayGeometry, InitialOriginStaysInsideVisibleArea)
{
    const QRectF visible(0, 0, 1440, 900);
    // Fits: keeps the capture's place.
    EXPECT_EQ(OverlayGeometry::initialOrigin({100, 200, 300, 200}, visible, {300, 200}), QPointF(100, 200));
    // Ends past the right edge: pushed left until it meets it.
    EXPECT_EQ(OverlayGeometry::initialOrigin({1300, 200, 300, 200}, visible, {300, 200}), QPointF(1140, 200));
    // Wider and taller than the visible area: starts at its left and bottom edges.
    EXPECT_EQ(OverlayGeometry::initialOrigin({50, 50, 2000, 1000}, visible, {2000, 1000}), QPointF(0, 0));
    // A visible area that does not start at the origin (a dock at the bottom).
    EXPECT_EQ(OverlayGeometry::initialOrigin({10, 0, 100, 100}, {0, 40, 1440, 860}, {100, 100}), QPointF(10, 40));
}

TEST(OverlayGeometry, ZoomKeepsTheWindowCentre)
{
    // 800 x 600 pixels at scale 2: 400 x 300 points, zoom 2 gives 800 x 600 points.
    const QRectF before(100, 100, 400, 300);
    const QSizeF after = OverlayGeometry::windowSize({800, 600}, 2.0, 2.0);
    const QPointF origin = OverlayGeometry::originKeepingCentre(before, after);
    EXPECT_EQ(QRectF(origin, after).center(), before.center());
    EXPECT_EQ(after, QSizeF(800, 600));
}

TEST(OverlayGeometry, ConstrainKeepsAStripOnScreen)
{
    const QRectF screen(0, 0, 1440, 900);
    EXPECT_EQ(OverlayGeometry::constrainFrame({5000, 5000, 300, 200}, std::nullopt), QRectF(5000, 5000, 300, 200));
    EXPECT_EQ(OverlayGeometry::constrainFrame({-1000, 0, 300, 200}, screen).x(), -236);
    EXPECT_EQ(OverlayGeometry::constrainFrame({2000, 0, 300, 200}, screen).x(), 1376);
    EXPECT_EQ(OverlayGeometry::constrainFrame({500, -900, 300, 200}, screen).y(), -136);
    EXPECT_EQ(OverlayGeometry::constrainFrame({500, 2000, 300, 200}, screen), QRectF(500, 836, 300, 200));
    // A screen narrower than the strip: the upper bound wins.
    EXPECT_EQ(OverlayGeometry::constrainFrame({-100, 0, 10, 10}, QRectF(0, 0, 50, 50)).x(), -14);
}

TEST(OverlayGeometry, NormalisedPointsRoundTrip)
{
    const QRectF layer(0, 0, 400, 300);
    EXPECT_EQ(OverlayGeometry::normalizedPoint({100, 150}, layer), QPointF(0.25, 0.5));
    EXPECT_EQ(OverlayGeometry::denormalizedPoint({0.25, 0.5}, layer), QPointF(100, 150));
    EXPECT_EQ(OverlayGeometry::normalizedPoint({100, 150}, QRectF(0, 0, 0, 300)), QPointF(0, 0));
    EXPECT_EQ(OverlayGeometry::normalizedPoint({100, 150}, QRectF(0, 0, 400, 0)), QPointF(0, 0));
}

TEST(OverlayGeometry, RulerScaleAndTextFieldSizes)
{
    EXPECT_DOUBLE_EQ(OverlayGeometry::pixelsPerPoint({800, 600}, {400, 300}), 2.0);
    EXPECT_DOUBLE_EQ(OverlayGeometry::pixelsPerPoint({800, 600}, {0, 300}), 1.0);

    // Room shrinks the field near the right edge; none at all gives width 0.
    EXPECT_DOUBLE_EQ(OverlayGeometry::textFieldWidth(400, 100, std::nullopt, 1.0), 100);
    EXPECT_DOUBLE_EQ(OverlayGeometry::textFieldWidth(400, 334, std::nullopt, 1.0), 60);
    EXPECT_DOUBLE_EQ(OverlayGeometry::textFieldWidth(400, 396, std::nullopt, 1.0), 0);
    // An edited annotation keeps its stored width, scaled to the zoom.
    EXPECT_DOUBLE_EQ(OverlayGeometry::textFieldWidth(400, 0, 80.0, 2.0), 160);
    // Growing: at least 50 wide and 40 high.
    EXPECT_DOUBLE_EQ(OverlayGeometry::grownTextFieldWidth(400, 396, 8), 50);
    EXPECT_DOUBLE_EQ(OverlayGeometry::grownTextFieldWidth(400, 0, 120), 130);
    EXPECT_DOUBLE_EQ(OverlayGeometry::grownTextFieldHeight(12.2), 40);
    EXPECT_DOUBLE_EQ(OverlayGeometry::grownTextFieldHeight(40.2), 51);
}

// A text field stays in the view: it slides left off the right edge's margin
// and up off the bottom edge (y up), and a field taller than the view keeps
// its top line in sight.
TEST(OverlayGeometry, TextFieldKeptInView)
{
    const QSizeF view(400, 300);
    const struct { QRectF field; QRectF kept; } table[] = {
        {{100, 100, 120, 40}, {100, 100, 120, 40}},  // inside: unmoved
        {{380, 100, 50, 40}, {344, 100, 50, 40}},    // past the right edge
        {{100, -30, 120, 70}, {100, 0, 120, 70}},    // past the bottom
        {{390, -5, 50, 40}, {344, 0, 50, 40}},       // the corner
        {{0, -100, 500, 350}, {0, -50, 500, 350}},   // wider and taller than the view
    };
    for (const auto& row : table)
        EXPECT_EQ(OverlayGeometry::textFieldKeptInView(row.field, view), row.kept) << row.field.x() << "," << row.field.y();
}

}  // namespace
