// Arithmetic of the selection crop and the edge trim.
#include "Overlay/CropGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The image pixel (top-left based) under a normalised, y-up stroke point.
QPointF pixelUnder(QPointF p, QSize image)
{
    // Stroke points have y = 0 at the bottom and pixels have it at the top. In a 1000 x 600 image,
    // (0.25, 0.5) is pixel (250, 300) and (0.5, 0.3) is pixel (500, 420).
    return {p.x() * image.width(), (1.0 - p.y()) * image.height()};
}

Stroke penStroke(QList<QPointF> points)
{
    return Stroke::line(ToolType::pen, std::move(points), CodableColor::fromHex(QStringLiteral("#FF0000")), 3, 0.5);
}

}  // namespace

TEST(CropGeometry, SelectionBecomesTheWholePixelsItCoversClippedToTheImage)
{
    // The view rectangle is in points with y up, the expected one in pixels with y down. In the
    // first row the scale is 1000 / 500 = 2, so the top edge at 150 points lies 300 px above the
    // bottom, which is row 600 - 300 = 300. In the third row x runs from 20.5 to 61.5 px and
    // widens to 20 to 62, a width of 42.
    struct Case {
        QRectF view;
        QSize image;
        double viewWidth;
        QRect expected;
    };
    const Case cases[] = {
        {{100, 50, 200, 100}, {1000, 600}, 500, {200, 300, 400, 200}},  // 2 px per point, y flipped
        {{100, 50, 200, 100}, {500, 300}, 500, {100, 150, 200, 100}},   // 1 px per point
        {{10.25, 10.25, 20.5, 20.5}, {200, 200}, 100, {20, 138, 42, 42}},  // fractions widen to whole pixels
        {{-20, -20, 100, 100}, {200, 200}, 200, {0, 120, 80, 80}},       // beyond the lower-left corner
        {{150, 150, 100, 100}, {200, 200}, 200, {150, 0, 50, 50}},       // beyond the upper-right corner
    };
    for (const Case& c : cases)
        EXPECT_EQ(CropGeometry::selectionPixelRect(c.view, c.image, c.viewWidth), c.expected) << c.view.x();
}

TEST(CropGeometry, CutKeepsItsSizeOnScreenAtTheCapturesOwnScale)
{
    // The size is pixels times zoom divided by scale, then limited to maxWidth. For 6000 x 1000 at
    // scale 2 that is 3000 x 500. The width is capped at 1440, and the height shrinks by the same
    // factor to 240.
    struct Case {
        QSize pixels;
        double zoom, scale, maxWidth;
        QSizeF expected;
    };
    const Case cases[] = {
        {{400, 200}, 1.0, 1.0, 1920, {400, 200}},   // scale 1: not halved
        {{400, 200}, 1.0, 2.0, 1440, {200, 100}},
        {{400, 200}, 2.0, 1.0, 1920, {800, 400}},   // the zoom is kept
        {{400, 200}, 0.5, 2.0, 1920, {100, 50}},
        {{6000, 1000}, 1.0, 2.0, 1440, {1440, 240}},  // capped at the screen, aspect kept
        {{6000, 1000}, 1.0, 1.0, 640, {640, 640.0 / 6}},
    };
    for (const Case& c : cases) {
        const QSizeF size = CropGeometry::cutWindowSize(c.pixels, c.zoom, c.scale, c.maxWidth);
        EXPECT_DOUBLE_EQ(size.width(), c.expected.width()) << c.pixels.width() << " zoom " << c.zoom;
        EXPECT_DOUBLE_EQ(size.height(), c.expected.height()) << c.pixels.width() << " zoom " << c.zoom;
    }
}

TEST(CropGeometry, StrokesOfACutStayOnTheSamePixels)
{
    const QSize image(1000, 600);
    // The same cut as in the first selection case. All the points below lie inside it, so none is
    // dropped and they can be compared index by index. Pixel (250, 300) becomes (50, 0) within the
    // cut, which is the normalised point (0.125, 1).
    const QRect cut(200, 300, 400, 200);
    Stroke text = Stroke::textLike(ToolType::text, QPointF(0.5, 0.3), CodableColor::fromHex(QStringLiteral("#00FF00")),
                                   QStringLiteral("note"));
    // Set explicitly so that the full comparison below would notice a cut that rescaled the text's
    // width.
    text.width = 120;
    const QList<Stroke> strokes{penStroke({{0.25, 0.5}, {0.4, 0.4}, {0.55, 0.2}}), text};

    const QList<Stroke> moved = CropGeometry::strokesForCut(strokes, cut, image);
    ASSERT_EQ(moved.size(), 2);
    for (int s = 0; s < 2; ++s) {
        ASSERT_EQ(moved[s].points.size(), strokes[s].points.size());
        for (int i = 0; i < moved[s].points.size(); ++i) {
            const QPointF before = pixelUnder(strokes[s].points[i], image);
            // Adding the cut's top-left corner turns a pixel of the cut back into a pixel of the
            // whole image.
            const QPointF after = pixelUnder(moved[s].points[i], cut.size()) + QPointF(cut.topLeft());
            EXPECT_NEAR(after.x(), before.x(), 1e-9);
            EXPECT_NEAR(after.y(), before.y(), 1e-9);
        }
    }
    // Everything but the points is the stroke as it was.
    Stroke expectedText = text;
    // Taking over the moved points leaves every other compared property to be checked by the
    // equality below.
    expectedText.points = moved[1].points;
    EXPECT_EQ(moved[1], expectedText);
    EXPECT_EQ(moved[0].id(), strokes[0].id());
}

TEST(CropGeometry, CutDropsPointsBeyondTheMarginAndStrokesLeftWithout)
{
    // Cut the left half of a 100 x 100 image: x' = 2x.
    const QList<Stroke> strokes{
        penStroke({{0.1, 0.5}, {0.52, 0.5}, {0.53, 0.5}, {0.9, 0.5}}),  // 1.04 kept, 1.06 and 1.8 dropped
        penStroke({{0.7, 0.5}, {0.9, 0.9}}),                            // wholly outside
    };
    // Both points of the second stroke land beyond the margin, at 1.4 and 1.8, so the stroke
    // itself disappears instead of staying behind empty.
    const QList<Stroke> moved = CropGeometry::strokesForCut(strokes, QRect(0, 0, 50, 100), QSize(100, 100));
    ASSERT_EQ(moved.size(), 1);
    ASSERT_EQ(moved[0].points.size(), 2);
    EXPECT_DOUBLE_EQ(moved[0].points[0].x(), 0.2);
    EXPECT_DOUBLE_EQ(moved[0].points[1].x(), 1.04);
}

TEST(CropGeometry, EdgeDragMovesOnlyTheDraggedSideInWholePixels)
{
    const QSize base(2000, 1000);
    const CropGeometry::Insets none;
    struct Case {
        CropEdge edge;
        QPointF delta;  // points, y up
        // The insets that the drag is added to, in the order top, bottom, left, right. With 300 on
        // the left, a drag of -500 points is -1000 px, which gives -700 and is clamped to 0.
        CropGeometry::Insets anchor;
        // nullopt means the drag is refused, which differs from a valid result of zero insets. At
        // 2 px per point, -975 points trims 1950 of 2000 px and is refused, while -974.5 trims
        // 1949 and passes.
        std::optional<CropGeometry::Insets> expected;
    };
    const Case cases[] = {
        {CropEdge::right, {-100, 0}, none, CropGeometry::Insets{0, 0, 0, 200}},
        {CropEdge::top, {0, -30.25}, none, CropGeometry::Insets{61, 0, 0, 0}},       // 60.5 rounds away from zero
        {CropEdge::left, {150, 0}, none, CropGeometry::Insets{0, 0, 300, 0}},
        {CropEdge::bottom, {0, 20}, none, CropGeometry::Insets{0, 40, 0, 0}},
        {CropEdge::left, {-500, 0}, CropGeometry::Insets{0, 0, 300, 0}, CropGeometry::Insets{0, 0, 0, 0}},  // never below 0
        {CropEdge::right, {-975, 0}, none, std::nullopt},                             // 50 px left: refused
        {CropEdge::right, {-974.5, 0}, none, CropGeometry::Insets{0, 0, 0, 1949}},   // 51 px left
        {CropEdge::top, {0, -2000}, none, std::nullopt},                              // beyond the opposite side
    };
    for (const Case& c : cases) {
        const auto insets = CropGeometry::dragInsets(c.edge, c.anchor, c.delta, 2.0, base);
        // Presence is compared first, so that neither optional is dereferenced while empty.
        ASSERT_EQ(insets.has_value(), c.expected.has_value()) << toString(c.edge).toStdString() << c.delta.x();
        if (insets) {
            EXPECT_EQ(*insets, *c.expected) << toString(c.edge).toStdString() << c.delta.x() << "," << c.delta.y();
        }
    }
}

TEST(CropGeometry, TrimmedFrameKeepsTheOppositeSide)
{
    // The frame's y is its lower edge. Trimming the top or right leaves the origin alone. Trimming
    // the bottom moves y to 200 + 500 - 450 = 250, and trimming the left moves x to 100 + 1000 -
    // 900 = 200.
    const GlobalRect initial(100, 200, 1000, 500);
    const QSizeF size(900, 450);
    EXPECT_EQ(CropGeometry::trimmedFrame(CropEdge::top, initial, size), GlobalRect(100, 200, 900, 450));
    EXPECT_EQ(CropGeometry::trimmedFrame(CropEdge::right, initial, size), GlobalRect(100, 200, 900, 450));
    EXPECT_EQ(CropGeometry::trimmedFrame(CropEdge::bottom, initial, size), GlobalRect(100, 250, 900, 450));
    EXPECT_EQ(CropGeometry::trimmedFrame(CropEdge::left, initial, size), GlobalRect(200, 200, 900, 450));
}

TEST(CropGeometry, RetrimmedStrokesStayOnTheSamePixelsOfTheUncroppedImage)
{
    const QSize base(2000, 1000);
    const CropGeometry::Insets none;
    const CropGeometry::Insets trim{61, 40, 300, 200};
    const QList<Stroke> strokes{penStroke({{0.05, 0.5}, {0.5, 0.5}, {0.9, 0.95}})};

    // The two insets are the trim the points are relative to now and the one they shall be
    // relative to. The base size is the uncropped image in both directions.
    const QList<Stroke> trimmed = CropGeometry::retrimStrokes(strokes, none, trim, base);
    const QRect kept = CropGeometry::trimmedPixelRect(trim, base);
    // The width is 2000 - 300 - 200 = 1500 and the height 1000 - 61 - 40 = 899. The left and top
    // insets give the origin.
    EXPECT_EQ(kept, QRect(300, 61, 1500, 899));
    for (int i = 0; i < strokes[0].points.size(); ++i) {
        const QPointF before = pixelUnder(strokes[0].points[i], base);
        const QPointF after = pixelUnder(trimmed[0].points[i], kept.size()) + QPointF(kept.topLeft());
        EXPECT_NEAR(after.x(), before.x(), 1e-9);
        EXPECT_NEAR(after.y(), before.y(), 1e-9);
    }
    // A point trimmed away is kept outside 0...1 and comes back unchanged.
    EXPECT_LT(trimmed[0].points[0].x(), 0.0);
    // Undoing the trim works only because retrimming drops no points, unlike strokesForCut. The
    // first point sits at pixel 100, so in the trimmed image its x is (100 - 300) / 1500, about
    // -0.133.
    const QList<Stroke> back = CropGeometry::retrimStrokes(trimmed, trim, none, base);
    for (int i = 0; i < strokes[0].points.size(); ++i) {
        EXPECT_NEAR(back[0].points[i].x(), strokes[0].points[i].x(), 1e-12);
        EXPECT_NEAR(back[0].points[i].y(), strokes[0].points[i].y(), 1e-12);
    }
}
