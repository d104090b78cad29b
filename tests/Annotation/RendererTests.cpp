/*
 * Checks the layers and paths the annotation tools make from a stroke, a rectangle, a zoom and,
 * for blurs, an image. A tool first creates a layer and later rebuilds that same layer for a new
 * size or zoom, and both steps are tested with frames worked out by hand. Stroke points are
 * fractions of the rectangle with y up; image pixels count y down, so blur crops and drawn text
 * are flipped before they are compared. Text is checked against font metrics measured here,
 * because its sizes depend on the installed fonts.
 */
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <gtest/gtest.h>

#include "Annotation/StrokeDrawing.h"
#include "Annotation/Tools/BlurTool.h"
#include "Annotation/Tools/EraserTool.h"
#include "Annotation/Tools/HighlighterTool.h"
#include "Annotation/Tools/PenTool.h"
#include "Annotation/Tools/StickyNoteTool.h"
#include "Annotation/Tools/TextTool.h"
#include "Platform/ShapeLayer.h"
#include "Platform/TextLayer.h"
#include "support/Ink.h"

#include <cmath>

namespace {

// Twice as wide as high, so swapped axes show: 0.1 is 20 across but 10 up.
const QRectF kRect(0, 0, 200, 100);

// Red and 0.75 opaque, so a layer that did not take its style from the stroke stands out.
Stroke penStroke(QList<QPointF> points, double lineWidth = 4)
{
    return Stroke::line(ToolType::pen, std::move(points), CodableColor(1, 0, 0), lineWidth, 0.75);
}

// The points where a path's segments end, without the control points of its curves. QPainterPath
// stores a curve as one CurveTo element followed by two data elements, and the last of these is
// the curve's end.
std::vector<QPointF> segmentEnds(const QPainterPath& path)
{
    std::vector<QPointF> ends;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // A data element ends its curve when no further data element follows it.
        const bool last = i + 1 == path.elementCount() || path.elementAt(i + 1).type != QPainterPath::CurveToDataElement;
        if (e.type == QPainterPath::MoveToElement || e.type == QPainterPath::LineToElement
            || (e.type == QPainterPath::CurveToDataElement && last))
            ends.emplace_back(e.x, e.y);
    }
    return ends;
}

struct MapCase {
    QPointF point;
    QRectF rect;
    QPointF expected;
};

// The origin is left out: (0.25, 0.5) in a 400 x 300 rectangle at (10, 10) gives (100, 150), not
// (110, 160). Fractions outside 0 to 1 are not clamped, so 1.5 of 200 is 300. A width of -200
// counts as 200.
TEST(AnnotationTool, DenormalizedPointScalesByTheRectangleSizeOnly)
{
    const PenTool tool;
    for (const MapCase& c : {MapCase{{0.25, 0.5}, {10, 10, 400, 300}, {100, 150}},
                             MapCase{{1, 1}, {10, 10, 400, 300}, {400, 300}},
                             MapCase{{0.7, 0.3}, {0, 0, 0, 0}, {0, 0}},
                             MapCase{{1.5, -0.5}, {0, 0, 200, 100}, {300, -50}},
                             MapCase{{0.5, 0.5}, {5, 5, -200, 100}, {100, 50}}})
        EXPECT_EQ(tool.denormalizedPoint(c.point, c.rect), c.expected);
}

// In kRect the three points are (0, 0), (10, 0) and (10, 10). The path goes by the midpoints (5,
// 0) and (10, 5), which rounds the corner, and then on to the last point so the line does not stop
// short of the pen.
TEST(PenTool, PathRunsThroughMidpointsAndEndsOnTheLastPoint)
{
    const QPainterPath path = StrokeDrawing::penPath({{0, 0}, {0.05, 0}, {0.05, 0.1}}, kRect, 4);
    const std::vector<QPointF> expected{{0, 0}, {5, 0}, {10, 5}, {10, 10}};
    EXPECT_EQ(segmentEnds(path), expected);
    EXPECT_EQ(path.currentPosition(), QPointF(10, 10));

    // With two points there is no corner to round, so no stop at the midpoint (50, 25).
    const QPainterPath two = StrokeDrawing::penPath({{0, 0}, {0.5, 0.5}}, kRect, 4);
    EXPECT_EQ(segmentEnds(two), (std::vector<QPointF>{{0, 0}, {100, 50}}));

    // A single point becomes a dot as wide as the line: 4 around (100, 50).
    const QPainterPath dot = StrokeDrawing::penPath({{0.5, 0.5}}, kRect, 4);
    EXPECT_EQ(dot.boundingRect(), QRectF(98, 48, 4, 4));
    EXPECT_TRUE(StrokeDrawing::penPath({}, kRect, 4).isEmpty());
}

// Creating a layer sets style and geometry; rebuilding sets path and line width and leaves colour
// and opacity alone. Whoever changes a stroke's style therefore needs a new layer.
TEST(PenTool, LayerCarriesTheStrokeStyleAndRebuildChangesOnlyGeometry)
{
    const PenTool tool;
    const Stroke stroke = penStroke({{0.1, 0.1}, {0.5, 0.5}, {0.9, 0.1}}, 4);
    const auto layer = std::dynamic_pointer_cast<ShapeLayer>(tool.createLayer(stroke, kRect, 2, QImage()));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->frame(), kRect);
    EXPECT_EQ(layer->lineWidth(), 8);  // zoom scales the width, not the points
    EXPECT_EQ(layer->strokeColor(), QColor(Qt::red));
    // Without this a bent line would have its inside painted.
    EXPECT_FALSE(layer->fillColor().isValid());
    EXPECT_EQ(layer->lineCap(), Qt::RoundCap);
    EXPECT_EQ(layer->lineJoin(), Qt::RoundJoin);
    EXPECT_EQ(layer->opacity(), 0.75);
    EXPECT_EQ(segmentEnds(layer->path()).front(), QPointF(20, 10));

    Stroke changed = stroke;
    changed.color = CodableColor(0, 0, 1);
    changed.opacity = 1;
    // Twice the rectangle but zoom 1: the first point moves from (20, 10) to (40, 20), while the
    // width goes back to the stroke's own 4.
    tool.rebuildLayer(*layer, changed, QRectF(0, 0, 400, 200), 1, QImage());
    EXPECT_EQ(layer->lineWidth(), 4);
    EXPECT_EQ(segmentEnds(layer->path()).front(), QPointF(40, 20));
    EXPECT_EQ(layer->strokeColor(), QColor(Qt::red));  // only createLayer picks up style
    EXPECT_EQ(layer->opacity(), 0.75);

    // A stroke without points still gets a layer with the full frame, and a rebuild still sets its
    // width.
    const auto empty = std::dynamic_pointer_cast<ShapeLayer>(tool.createLayer(penStroke({}), kRect, 1, QImage()));
    EXPECT_TRUE(empty->path().isEmpty());
    EXPECT_EQ(empty->frame(), kRect);
    tool.rebuildLayer(*empty, penStroke({}, 6), kRect, 1, QImage());
    EXPECT_EQ(empty->lineWidth(), 6);

    Layer plain;
    tool.rebuildLayer(plain, stroke, kRect, 1, QImage());  // not a shape layer: nothing happens
    EXPECT_TRUE(plain.sublayers().empty());
}

// The same path, width and opacity come out of all three tools. The eraser's layer is painted over
// what is below like any other and cuts nothing out.
TEST(PenTool, HighlighterAndEraserDrawThePenLine)
{
    const Stroke stroke = penStroke({{0.1, 0.1}, {0.9, 0.9}}, 18);
    const auto pen = std::dynamic_pointer_cast<ShapeLayer>(PenTool().createLayer(stroke, kRect, 1, QImage()));
    const auto highlighter =
        std::dynamic_pointer_cast<ShapeLayer>(HighlighterTool().createLayer(stroke, kRect, 1, QImage()));
    const auto eraser = std::dynamic_pointer_cast<ShapeLayer>(EraserTool().createLayer(stroke, kRect, 1, QImage()));
    for (const auto& layer : {highlighter, eraser}) {
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->path(), pen->path());
        EXPECT_EQ(layer->lineWidth(), pen->lineWidth());
        EXPECT_EQ(layer->opacity(), pen->opacity());
    }
    EXPECT_EQ(highlighter->compositionMode(), QPainter::CompositionMode_SourceOver);
    EXPECT_EQ(eraser->compositionMode(), QPainter::CompositionMode_SourceOver);
}

// Leaving out the width gives one unwrapped line, leaving out only the height gives a wrapped text
// of measured height. Both are points at zoom 1.
Stroke textStroke(std::optional<double> width, std::optional<double> height, QString text = "Hello there world")
{
    Stroke stroke = Stroke::textLike(ToolType::text, {0.25, 0.5}, CodableColor(0, 0, 1), text, "Helvetica", 15,
                                     false, true, false, width, height);
    return stroke;
}

// The stored size times the zoom, kept as a fraction: 15 at 1.5 is 22.5. A stroke without a size
// counts as 24, so 48 at zoom 2.
TEST(TextTool, FontSizeFollowsTheZoomAndDefaultsTo24)
{
    Stroke stroke = textStroke(std::nullopt, std::nullopt);
    stroke.fontSize.reset();
    EXPECT_EQ(StrokeDrawing::textPixelSize(stroke, 2), 48);
    stroke.fontSize = 15;
    EXPECT_EQ(StrokeDrawing::textPixelSize(stroke, 1.5), 22.5);

    const auto layer = std::dynamic_pointer_cast<TextLayer>(TextTool().createLayer(stroke, kRect, 1.5, QImage()));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->fontSize(), 22.5);
    EXPECT_EQ(layer->text(), "Hello there world");
    EXPECT_EQ(layer->foregroundColor(), QColor(Qt::blue));
    EXPECT_TRUE(layer->font().italic());
    EXPECT_FALSE(layer->font().bold());
    EXPECT_FALSE(layer->font().underline());
}

// The expected boxes are measured another way than the tool measures them:
// the font at the drawn pixel size, the line's advance and the font's line
// height, and the number of lines "Hello there world" takes in 60 points
// (one word each: no two of its words fit side by side at 15 pixels).
TEST(TextTool, BoxSizeRules)
{
    const TextTool tool;
    const QString text = "Hello there world";
    // The pixel size is set here, from the number the test expects, so a wrong size in the tool
    // cannot hide in the measurement.
    auto metricsAt = [](const Stroke& stroke, int pixelSize) {
        QFont font = StrokeDrawing::textFont(stroke);
        font.setPixelSize(pixelSize);
        return QFontMetricsF(font);
    };
    // No width: the text on one line plus (5, 2), not scaled, not wrapping.
    const Stroke free = textStroke(std::nullopt, std::nullopt);
    // 15 at zoom 2 is drawn at 30 pixels.
    const QFontMetricsF at30 = metricsAt(free, 30);
    const auto freeLayer = std::dynamic_pointer_cast<TextLayer>(tool.createLayer(free, kRect, 2, QImage()));
    EXPECT_EQ(freeLayer->frame().topLeft(), QPointF(50, 50));
    // Italic type leans a few pixels past its advance; the box holds that too.
    EXPECT_GE(freeLayer->frame().width(), at30.horizontalAdvance(text) + 5 - 0.5);
    EXPECT_LE(freeLayer->frame().width(), at30.horizontalAdvance(text) + 5 + 5);
    EXPECT_NEAR(freeLayer->frame().height(), at30.height() + 2, 1.0);
    EXPECT_FALSE(freeLayer->isWrapped());

    // Width and height: both times the zoom, wrapping.
    const auto boxed = tool.createLayer(textStroke(100, 40), kRect, 1.5, QImage());
    // The position comes from the rectangle, 0.25 of 200 and 0.5 of 100; the size comes from the
    // stroke, 100 x 40 times 1.5.
    EXPECT_EQ(boxed->frame(), QRectF(50, 50, 150, 60));
    EXPECT_TRUE(std::dynamic_pointer_cast<TextLayer>(boxed)->isWrapped());

    // Width only: the wrapped height (three lines) plus 5, rounded up.
    const Stroke widthOnly = textStroke(60, std::nullopt);
    const QFontMetricsF at15 = metricsAt(widthOnly, 15);
    ASSERT_GT(at15.horizontalAdvance("Hello there"), 60);  // the fixture's premise
    ASSERT_GT(at15.horizontalAdvance("there world"), 60);
    const auto measured = tool.createLayer(widthOnly, kRect, 1, QImage());
    EXPECT_EQ(measured->frame().width(), 60);
    EXPECT_NEAR(measured->frame().height(), 2 * at15.lineSpacing() + at15.height() + 5, 2.0);

    // No points: placed at the layer's origin.
    Stroke nowhere = textStroke(100, 40);
    nowhere.points.clear();
    EXPECT_EQ(tool.createLayer(nowhere, kRect, 1, QImage())->frame().topLeft(), QPointF(0, 0));
}

TEST(TextTool, RebuildAfterZoomKeepsTheWrappedBox)
{
    const TextTool tool;
    const Stroke stroke = textStroke(100, 40);
    const auto layer = tool.createLayer(stroke, kRect, 1, QImage());
    // Puts the layer on the full bounds first, so the rebuild cannot take the box from the old
    // frame and has to work it out from the stroke.
    layer->setFrame(QRectF(0, 0, 400, 200));
    tool.rebuildLayer(*layer, stroke, QRectF(0, 0, 400, 200), 2, QImage());
    // 0.25 of 400 and 0.5 of 200 give (100, 100), and 100 x 40 doubles to 200 x 80.
    EXPECT_EQ(layer->frame(), QRectF(100, 100, 200, 80));
    const auto text = std::dynamic_pointer_cast<TextLayer>(layer);
    EXPECT_TRUE(text->isWrapped());
    EXPECT_EQ(text->fontSize(), 30);

    // A layer that is no text layer is left untouched, frame included.
    Layer plain;
    plain.setFrame(QRectF(1, 2, 3, 4));
    tool.rebuildLayer(plain, stroke, kRect, 2, QImage());
    EXPECT_EQ(plain.frame(), QRectF(1, 2, 3, 4));
}

// An unknown family must not cost the text its bold, italic or underline. Style flags that are not
// stored count as off.
TEST(TextTool, MissingFontFallsBackToTheSystemFontWithItsStyle)
{
    Stroke stroke = textStroke(100, 40);
    stroke.fontName = "No Such Font Family 12345";
    stroke.isBold = true;
    stroke.isUnderline = true;
    const QFont font = StrokeDrawing::textFont(stroke);
    EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(font.underline());

    stroke.isBold.reset();
    stroke.isItalic.reset();
    stroke.isUnderline.reset();
    const QFont plain = StrokeDrawing::textFont(stroke);
    EXPECT_FALSE(plain.bold() || plain.italic() || plain.underline());
}

// A text stroke as an earlier version stored it when typed at 150 %: its
// field showed the type unzoomed, 185 x 40 points on the screen, stored
// divided by the zoom, and drawn in that box at 150 % it lost "nce team".
// The record is left as it is; drawn at every zoom and screen scale, the
// text shows whole inside its box: every letter on some line, a band of
// ink for each line, and none reaching the box's bottom edge, where a line
// cut short would end.
TEST(TextTool, ATextStoredTypedAtAnotherZoomShowsWholeAtEveryZoom)
{
    const QString text = "Approved by finance team";
    // The stored box is about 123 x 27 points, which gives the 185 x 40 again at zoom 1.5.
    const Stroke stroke = Stroke::textLike(ToolType::text, {0.1, 0.7}, CodableColor(0, 0, 1), text, "Helvetica", 15,
                                           false, true, false, 185 / 1.5, 40 / 1.5);
    for (const double scale : {1.0, 2.0}) {
        for (const double zoom : {0.5, 1.0, 1.5, 2.0, 3.0}) {
            SCOPED_TRACE(QStringLiteral("at %1% on a %2x screen").arg(zoom * 100).arg(scale).toStdString());
            // The area grows with the zoom as a zoomed capture does, so the text's fractional
            // place stays the same relative to it.
            const QSizeF area(400 * zoom, 200 * zoom);
            const auto layer = std::dynamic_pointer_cast<TextLayer>(
                TextTool().createLayer(stroke, QRectF(QPointF(0, 0), area), zoom, QImage()));
            ASSERT_NE(layer, nullptr);
            const QStringList lines = layer->shownLines();
            // Spaces are taken out on both sides, because the blank at which a line wraps may not
            // be part of the shown lines.
            EXPECT_EQ(lines.join(QString()).remove(' '), QString(text).remove(' ')) << lines.join(" / ").toStdString();

            QImage blank((area * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
            blank.fill(Qt::transparent);
            // Set after the fill, so the painter works in points while the image holds scale times
            // as many pixels each way.
            blank.setDevicePixelRatio(scale);
            QImage drawn = blank;
            {
                // Lives in its own block so that painting has ended before the image is compared.
                QPainter painter(&drawn);
                StrokeDrawing::draw(painter, stroke, area, nullptr, zoom);
            }
            // The box, y down, in device pixels.
            const QRectF frame = layer->frame();
            // The frame's bottom() is its larger y, the upper edge while y points up, so its
            // distance from the area's height is the top of the box in the image.
            const QRectF device(frame.x() * scale, (area.height() - frame.bottom()) * scale, frame.width() * scale,
                                frame.height() * scale);
            // Rounded outwards to whole pixels. QRect's corner points are inclusive, hence the -
            // 1.
            const QRect box(QPoint(int(std::floor(device.left())), int(std::floor(device.top()))),
                            QPoint(int(std::ceil(device.right())) - 1, int(std::ceil(device.bottom())) - 1));
            const QRect ink = Ink::between(blank, drawn);
            EXPECT_TRUE(box.contains(ink));
            // The box's last pixel row must stay free of ink.
            EXPECT_LT(ink.bottom(), box.bottom()) << "a line reaches the box's bottom edge";
            EXPECT_EQ(Ink::rowBands(blank, drawn, box).size(), lines.size()) << lines.join(" / ").toStdString();
        }
    }
}

Stroke blurStroke(QList<QPointF> points)
{
    return Stroke::line(ToolType::blur, std::move(points), CodableColor::fromHex("#888888"), 10, 1);
}

// x runs over 100, 20 and 60 and y over 20, 60 and 90, so the patch is (20, 20, 80, 70) whatever
// the order of the points. Zoom alone changes neither the patch nor its corners, as the rectangle
// already carries the size.
TEST(BlurTool, PatchIsTheRoundedBoundingBoxOfThePoints)
{
    const BlurTool tool;
    for (double zoom : {1.0, 3.0}) {
        const auto container = tool.createLayer(blurStroke({{0.5, 0.2}, {0.1, 0.6}, {0.3, 0.9}}), kRect, zoom, QImage());
        EXPECT_EQ(container->frame(), kRect);
        ASSERT_EQ(container->sublayers().size(), 1u);
        const Layer& patch = *container->sublayers().front();
        EXPECT_EQ(patch.frame(), QRectF(20, 20, 80, 70));
        EXPECT_EQ(patch.cornerRadius(), 4);
        EXPECT_TRUE(patch.masksToBounds());
    }
    // Fewer than two points span no box. The container is still made, without a patch in it.
    for (const QList<QPointF>& few : {QList<QPointF>{}, QList<QPointF>{{0.5, 0.5}}}) {
        const auto container = tool.createLayer(blurStroke(few), kRect, 1, QImage());
        EXPECT_EQ(container->frame(), kRect);
        EXPECT_TRUE(container->sublayers().empty());
    }
}

// The radius in use is one and a half times the stored one, 8 giving 12, and 15 when none is
// stored. The first crop has two pixels to the point: x is 10 * 2, and y is (50 - 10 - 10) * 2 =
// 60, counted from the top. In the second, 20.4 widens down to 20 and the right side is cut at
// 200, leaving 180.
TEST(BlurTool, RadiusAndCropFollowTheStrokeAndTheImageScale)
{
    Stroke stroke = blurStroke({{0, 0}, {1, 1}});
    EXPECT_EQ(StrokeDrawing::blurRadius(stroke), 15);
    stroke.blurRadius = 8;
    EXPECT_EQ(StrokeDrawing::blurRadius(stroke), 12);

    // A 100 x 50 layer over a 200 x 100 pixel image; y is flipped.
    EXPECT_EQ(StrokeDrawing::blurCropRect({200, 100}, {0, 0, 100, 50}, {10, 10, 20, 10}), QRect(20, 60, 40, 20));
    // Fractions widen to whole pixels; what lies outside the image is cut.
    EXPECT_EQ(StrokeDrawing::blurCropRect({200, 100}, {0, 0, 100, 50}, {10.2, 0, 200, 10}), QRect(20, 80, 180, 20));
    EXPECT_TRUE(StrokeDrawing::blurCropRect({200, 100}, {0, 0, 100, 50}, {10, 10, 0, 0}).isEmpty());
    // A layer under one point wide divides by one.
    EXPECT_EQ(StrokeDrawing::blurCropRect({10, 10}, {0, 0, 0.5, 0.5}, {0, 0, 0.5, 0.5}), QRect(0, 0, 5, 5));
}

// Without an image the patch is gray at the stored opacity, or at 0.8 when none is stored: 0.8 *
// 255 = 204, and 0.5 gives 128 within one step of rounding.
TEST(BlurTool, GrayShowsOnlyWhereThereIsNoImageToBlur)
{
    const BlurTool tool;
    struct PlaceholderCase {
        std::optional<double> stored;
        int alpha;
    };
    for (const PlaceholderCase& c : {PlaceholderCase{std::nullopt, 204}, PlaceholderCase{0.5, 128}}) {
        Stroke stroke = blurStroke({{0.1, 0.1}, {0.4, 0.4}});
        stroke.blurOpacity = c.stored;
        const auto container = tool.createLayer(stroke, kRect, 1, QImage());
        ASSERT_EQ(container->sublayers().size(), 1u);
        const Layer& patch = *container->sublayers().front();
        EXPECT_EQ(patch.backgroundColor().rgb(), QColor(128, 128, 128).rgb());
        EXPECT_NEAR(patch.backgroundColor().alpha(), c.alpha, 1);
        EXPECT_TRUE(patch.contents().isNull());
    }
    // Two equal points leave nothing to crop: the placeholder shows.
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const auto degenerate = tool.createLayer(blurStroke({{0.5, 0.5}, {0.5, 0.5}}), kRect, 1, image);
    ASSERT_EQ(degenerate->sublayers().size(), 1u);
    EXPECT_NEAR(degenerate->sublayers().front()->backgroundColor().alpha(), 204, 1);

    // With an image the patch is the blurred crop and nothing else: no fill
    // under it, opaque to its corners, the colour of what it covers.
    image.fill(QColor(200, 40, 30));
    // The stored opacity must make no difference once there is an image to blur.
    for (const std::optional<double> stored : {std::optional<double>(), std::optional<double>(0.25)}) {
        Stroke stroke = blurStroke({{0.1, 0.1}, {0.4, 0.4}});
        stroke.blurOpacity = stored;
        // Gives a radius of 45, more than the patch's 30 pixels of height. A blur that mixed in
        // transparency from beyond the edges would show at the corners and in the middle.
        stroke.blurRadius = 30;
        const auto container = tool.createLayer(stroke, kRect, 1, image);
        ASSERT_EQ(container->sublayers().size(), 1u);
        const Layer& patch = *container->sublayers().front();
        EXPECT_TRUE(!patch.backgroundColor().isValid() || patch.backgroundColor().alpha() == 0);
        const QImage contents = patch.contents();
        // 0.3 of 200 by 0.3 of 100, with one image pixel to each point.
        ASSERT_EQ(contents.size(), QSize(60, 30));
        for (QPoint p : {QPoint(0, 0), QPoint(59, 29), QPoint(30, 15)})
            EXPECT_EQ(contents.pixelColor(p), QColor(200, 40, 30)) << p.x() << "," << p.y();
    }
}

TEST(BlurTool, RebuildLeavesExactlyTheNewPatch)
{
    const BlurTool tool;
    QImage image(400, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    const auto container = tool.createLayer(blurStroke({{0.1, 0.1}, {0.4, 0.4}}), kRect, 1, image);
    // Two stray sublayers, so the rebuild has to empty the container and not just swap its first
    // sublayer.
    container->addSublayer(std::make_shared<Layer>());
    container->addSublayer(std::make_shared<Layer>());
    tool.rebuildLayer(*container, blurStroke({{0.1, 0.1}, {0.4, 0.4}}), QRectF(0, 0, 400, 200), 2, image);
    ASSERT_EQ(container->sublayers().size(), 1u);
    // Follows the new 400 x 200 rectangle: 0.1 and 0.3 of each side. The zoom of 2 is not applied
    // on top.
    EXPECT_EQ(container->sublayers().front()->frame(), QRectF(40, 20, 120, 60));
    EXPECT_EQ(container->sublayers().front()->contents().size(), QSize(120, 60));
    // With one point left, the old patch goes and none replaces it.
    tool.rebuildLayer(*container, blurStroke({{0.1, 0.1}}), kRect, 1, image);
    EXPECT_TRUE(container->sublayers().empty());
}

// The note's stored text and list type, either of which may be absent, and what the note shows for
// them.
struct NoteTextCase {
    std::optional<QString> text;
    std::optional<QString> listType;
    QString shown;
};

// A list type gives a note without text its first marker to write after; text that is there is
// shown unchanged, with no marker added. Note sizes are points at zoom 1, 150 x 120 by default,
// and grow with the zoom.
TEST(StickyNoteTool, TextAndSizes)
{
    for (const NoteTextCase& c : {NoteTextCase{std::nullopt, "bullet", QString::fromUtf8("• ")},
                                  NoteTextCase{QString(), "number", "1. "},
                                  NoteTextCase{"Buy milk", "bullet", "Buy milk"},
                                  NoteTextCase{std::nullopt, "other", ""},
                                  NoteTextCase{std::nullopt, std::nullopt, ""}})
        EXPECT_EQ(StickyNoteTool::formatText(c.text, c.listType), c.shown);

    const StickyNoteTool tool;
    Stroke note = Stroke::line(ToolType::stickyNote, {{0.5, 0.5}}, CodableColor::fromHex("#FFEB3B"), 0, 1);
    const auto small = tool.createLayer(note, kRect, 1, QImage());
    EXPECT_EQ(small->frame(), QRectF(100, 50, 150, 120));
    ASSERT_EQ(small->sublayers().size(), 3u);
    const auto fold = std::dynamic_pointer_cast<ShapeLayer>(small->sublayers()[1]);
    // The fold fills the corner at the far end of both axes: 150 - 20 and 120 - 20.
    EXPECT_EQ(fold->path().boundingRect(), QRectF(130, 100, 20, 20));

    const auto large = tool.createLayer(note, kRect, 2, QImage());
    EXPECT_EQ(large->frame().size(), QSizeF(300, 240));
    EXPECT_EQ(std::dynamic_pointer_cast<ShapeLayer>(large->sublayers()[1])->path().boundingRect().size(),
              QSizeF(40, 40));
    const auto text = std::dynamic_pointer_cast<TextLayer>(large->sublayers()[2]);
    EXPECT_EQ(text->fontSize(), 28);
    // 300 and 240 less the inset on both sides.
    EXPECT_EQ(text->frame(), QRectF(10, 10, 280, 220));  // the inset stays 10
    EXPECT_EQ(text->foregroundColor(), QColor(Qt::black));

    // A stored height wins over the text's length: 50 at zoom 2 is 100, although 500 letters would
    // need more.
    note.height = 50;
    note.text = QString(500, u'x');
    EXPECT_EQ(tool.createLayer(note, kRect, 2, QImage())->frame().height(), 100);

    // Starts with more sublayers than a note has, so leftovers from the earlier content would show
    // in the count.
    auto reused = std::make_shared<Layer>();
    for (int i = 0; i < 5; ++i)
        reused->addSublayer(std::make_shared<Layer>());
    tool.rebuildLayer(*reused, note, kRect, 1, QImage());
    EXPECT_EQ(reused->sublayers().size(), 3u);
    EXPECT_EQ(reused->frame(), QRectF(100, 50, 150, 50));
}

}  // namespace
