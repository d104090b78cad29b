/*
 * Drives an AnnotationLayer through adding, previewing, moving, erasing, mirroring, scaling and
 * rebuilding strokes, and checks both its stroke list and its stack of sublayers. Strokes hold
 * their points as fractions of the layer, so expected frames come from multiplying by the frame
 * the test set, with y pointing up. A stroke is found again by its id, which links the list to the
 * sublayer drawn for it. The tools that make those sublayers come from a registry, and one test
 * puts a recording tool there to see the state a layer is in when its rebuild starts. The last
 * test compares whole rendered images instead of single properties.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <functional>

#include "Annotation/AnnotationLayer.h"
#include "Annotation/AnnotationToolRegistry.h"
#include "Annotation/Tools/PenTool.h"
#include "Platform/ShapeLayer.h"
#include "Platform/TextLayer.h"

namespace {

// Points are fractions of the layer's size, while the line width is in points at zoom 1. Each call
// makes a stroke with an id of its own, so two strokes with equal points are still told apart.
Stroke pen(QList<QPointF> points, double lineWidth = 4)
{
    return Stroke::line(ToolType::pen, std::move(points), CodableColor(), lineWidth, 1);
}

// Gives both a width and a height, so the text sits in a fixed box that grows with the zoom: 100 x
// 40 becomes 200 x 80 at zoom 2. The box also decides what a hit on the text is.
Stroke text(QPointF at, double width = 100, double height = 40)
{
    return Stroke::textLike(ToolType::text, at, CodableColor(), "note", "Helvetica", 15, false, true, false, width,
                            height);
}

// For the kinds that are hit by the box around their points. The line width of 10 plays no part in
// that: the hit cases below widen a blur by 10 at zoom 1, not by 10 plus half a line.
Stroke area(ToolType type, QList<QPointF> points)
{
    return Stroke::line(type, std::move(points), CodableColor(), 10, 1);
}

// Gives each test a fresh layer of 400 x 300, the size behind the numbers expected in the tests
// that do not set another frame.
class AnnotationLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        layer = std::make_shared<AnnotationLayer>();
        // The frame has to be there before strokes are added, because their fractions are turned
        // into positions with it: (0.5, 0.1) lands on (200, 30).
        layer->setFrame(QRectF(0, 0, 400, 300));
    }
    // Later sublayers paint over earlier ones, so a smaller index means lower in the stack. A
    // sublayer that is not in the stack gives the number of sublayers, one past the last index.
    std::size_t sublayerIndex(const std::shared_ptr<Layer>& sub) const
    {
        const auto& subs = layer->sublayers();
        return std::size_t(std::find(subs.begin(), subs.end(), sub) - subs.begin());
    }
    std::shared_ptr<AnnotationLayer> layer;
};

TEST_F(AnnotationLayerTest, StartsClearAndClipped)
{
    EXPECT_TRUE(layer->masksToBounds());
    EXPECT_EQ(layer->currentZoom(), 1.0);
    EXPECT_TRUE(layer->getAllStrokes().isEmpty());
    // Nothing is painted behind the strokes, so an empty layer renders fully transparent and can
    // lie over a capture.
    EXPECT_TRUE(layer->renderToImage().pixelColor(10, 10).alpha() == 0);
}

// The registry serves no tool for sticky notes and crops, so such strokes enter the list without
// getting a sublayer. Adding one must still take the preview away, or the unfinished line would
// stay on screen.
TEST_F(AnnotationLayerTest, StrokesWithoutRendererAreKeptButDrawNothingAndEndThePreview)
{
    layer->updateCurrentStroke(pen({{0.1, 0.1}, {0.2, 0.2}}));
    // The one sublayer is the preview itself; the stroke behind it is not in the list of finished
    // strokes.
    ASSERT_EQ(layer->sublayers().size(), 1u);
    layer->addStroke(area(ToolType::stickyNote, {{0.5, 0.5}}));
    layer->addStroke(area(ToolType::crop, {{0.1, 0.1}, {0.2, 0.2}}));
    EXPECT_EQ(layer->getAllStrokes().size(), 2);
    EXPECT_TRUE(layer->sublayers().empty());
    EXPECT_FALSE(layer->currentStrokeLayer());
}

// A preview is a single sublayer that each update replaces. It has to end up above the finished
// strokes, including those added since the previous preview.
TEST_F(AnnotationLayerTest, PreviewIsReplacedAndStacksAboveFinishedStrokes)
{
    // Three updates, as while the pointer moves, must leave one sublayer and not three.
    for (int i = 0; i < 3; ++i)
        layer->updateCurrentStroke(pen({{0.1, 0.1}, {0.2 + i * 0.1, 0.2}}));
    EXPECT_EQ(layer->sublayers().size(), 1u);
    const Stroke first = pen({{0.1, 0.1}, {0.5, 0.5}});
    const Stroke second = text({0.2, 0.2});
    layer->addStroke(first);
    EXPECT_EQ(layer->sublayers().size(), 1u);  // the preview went, the stroke came
    layer->addStroke(second);
    layer->updateCurrentStroke(pen({{0.3, 0.3}, {0.4, 0.4}}));
    const auto penLayer = layer->layerForStroke(first.id());
    const auto textLayer = layer->layerForStroke(second.id());
    // The stack is now pen, text, preview at indexes 0, 1 and 2, which is also the order in which
    // they were added.
    EXPECT_LT(sublayerIndex(penLayer), sublayerIndex(textLayer));
    EXPECT_LT(sublayerIndex(textLayer), sublayerIndex(layer->currentStrokeLayer()));
    EXPECT_EQ(layer->getAllStrokes(), (QList<Stroke>{first, second}));
}

// Moving and removing look a stroke up by id, and the list and the sublayers must change together.
TEST_F(AnnotationLayerTest, RemoveByIdMoveTextAndClear)
{
    const Stroke line = pen({{0.1, 0.1}, {0.5, 0.5}});
    Stroke box = text({0.25, 0.5});
    // Two extra points, so the move below has something to drop: a moved text keeps one point, its
    // new place.
    box.addPoint({0.9, 0.9});
    box.addPoint({0.8, 0.8});
    layer->addStroke(line);
    layer->addStroke(box);

    // The id exists but belongs to a pen line. The move is turned down and the line's points stay
    // as they were.
    EXPECT_FALSE(layer->moveTextStroke(line.id(), {0.5, 0.5}));
    EXPECT_EQ(layer->getAllStrokes().first().points, line.points);
    EXPECT_FALSE(layer->moveTextStroke(QUuid::createUuid(), {0.5, 0.5}));

    // Taken before the move, to show that moving changes the position and leaves the measured box
    // alone.
    const QSizeF size = layer->layerForStroke(box.id())->frame().size();
    const auto moved = layer->moveTextStroke(box.id(), {0.5, 0.1});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->points, (QList<QPointF>{{0.5, 0.1}}));
    EXPECT_EQ(layer->getAllStrokes().last().points, moved->points);
    // 0.5 of 400 is 200 and 0.1 of 300 is 30.
    EXPECT_EQ(layer->layerForStroke(box.id())->frame(), QRectF(QPointF(200, 30), size));

    layer->removeStroke(pen({}));  // another id: nothing happens
    EXPECT_EQ(layer->getAllStrokes().size(), 2);
    // Same id but another colour, so this stroke differs from the stored one. It is still removed,
    // because the id decides and not equality.
    Stroke sameId = line;
    sameId.color = CodableColor(1, 0, 0);
    layer->removeStroke(sameId);
    EXPECT_EQ(layer->getAllStrokes().size(), 1);
    EXPECT_EQ(layer->sublayers().size(), 1u);

    // A preview is started so that clearing has one to remove along with the finished strokes.
    layer->updateCurrentStroke(pen({{0.3, 0.3}}));
    layer->clearAll();
    EXPECT_TRUE(layer->getAllStrokes().isEmpty());
    EXPECT_TRUE(layer->sublayers().empty());
}

// A blur shows pixels of the capture, so a new capture makes its picture stale. Without a blur the
// sublayers can stay, and the test tells the two cases apart by comparing the layer objects and
// not their looks.
TEST_F(AnnotationLayerTest, CaptureImageRebuildsEveryLayerOnlyWhenABlurNeedsIt)
{
    // The blur stands in the middle, at index 2, so a rebuild that put it back on top or at the
    // bottom would show in the order.
    const QList<Stroke> strokes{pen({{0.1, 0.1}, {0.2, 0.2}}), text({0.3, 0.3}),
                                area(ToolType::blur, {{0.1, 0.1}, {0.4, 0.4}}), pen({{0.5, 0.5}, {0.6, 0.6}}),
                                text({0.7, 0.7})};
    QImage capture(800, 600, QImage::Format_ARGB32);
    capture.fill(Qt::white);

    layer->addStroke(strokes[0]);
    const auto before = layer->sublayers();
    layer->setBackgroundImage(capture);
    // The same pointers in the same order: with a lone pen line the new capture rebuilds nothing.
    EXPECT_EQ(layer->sublayers(), before);

    for (qsizetype i = 1; i < strokes.size(); ++i)
        layer->addStroke(strokes[i]);
    // This copy keeps the old sublayers alive. A new one can therefore not be given the address of
    // an old one, which is what makes the pointer comparison below reliable.
    const auto old = layer->sublayers();
    // The blur's layer is a container, and the pixels are in its first sublayer. A blur of a plain
    // white capture is white.
    EXPECT_EQ(old[2]->sublayers().front()->contents().pixelColor(5, 5), QColor(Qt::white));
    capture.fill(Qt::red);
    layer->setBackgroundImage(capture);
    ASSERT_EQ(layer->sublayers().size(), 5u);
    // Position i must hold the layer of stroke i, and none of them may be the old object.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(layer->sublayers()[i], layer->layerForStroke(strokes[qsizetype(i)].id()));
        EXPECT_NE(layer->sublayers()[i], old[i]);
    }
    EXPECT_EQ(layer->sublayers()[2]->sublayers().front()->contents().pixelColor(5, 5), QColor(Qt::red));
}

// Text would read backwards on a flipped layer, so its sublayers get a counter-mirror of -1 on
// each flipped axis. Lines and blurs have no reading direction and keep an identity transform.
TEST_F(AnnotationLayerTest, MirroringTurnsTextLayersOnly)
{
    const Stroke line = pen({{0.1, 0.1}, {0.5, 0.5}});
    const Stroke box = text({0.25, 0.5});
    const Stroke blur = area(ToolType::blur, {{0.1, 0.1}, {0.4, 0.4}});
    layer->addStroke(line);
    layer->addStroke(box);
    layer->addStroke(blur);
    layer->setFlippedHorizontally(true);
    layer->setFlippedVertically(true);
    EXPECT_EQ(layer->layerForStroke(box.id())->transform(), QTransform::fromScale(-1, -1));
    EXPECT_TRUE(layer->layerForStroke(line.id())->transform().isIdentity());
    EXPECT_TRUE(layer->layerForStroke(blur.id())->transform().isIdentity());
    const Stroke later = text({0.5, 0.5});
    layer->addStroke(later);  // new text layers take the mirroring too
    EXPECT_EQ(layer->layerForStroke(later.id())->transform(), QTransform::fromScale(-1, -1));
    // The two axes are independent: switching the horizontal one off leaves the vertical -1 in
    // place.
    layer->setFlippedHorizontally(false);
    EXPECT_EQ(layer->layerForStroke(box.id())->transform(), QTransform::fromScale(1, -1));
}

// The image is the frame times the contents scale, so 200 x 100 at scale 2 gives 400 x 200 pixels.
TEST_F(AnnotationLayerTest, RenderToImageUsesTheContentsScale)
{
    layer->setFrame(QRectF(0, 0, 200, 100));
    layer->setContentsScale(2);
    EXPECT_EQ(layer->renderToImage().size(), QSize(400, 200));
    // 0.4 points at scale 2 is 0.8 of a pixel, less than a whole one. The result is a null image
    // and not one a single pixel wide.
    layer->setFrame(QRectF(0, 0, 0.4, 100));
    EXPECT_TRUE(layer->renderToImage().isNull());
}

TEST(AnnotationToolRegistry, ServesTheFiveDrawingToolsAndReplacesOnRegister)
{
    AnnotationToolRegistry registry;
    for (ToolType type : {ToolType::pen, ToolType::highlighter, ToolType::eraser, ToolType::text, ToolType::blur}) {
        // An assert, because the next line dereferences the pointer.
        ASSERT_NE(registry.tool(type), nullptr);
        EXPECT_EQ(registry.tool(type)->toolType(), type);
    }
    EXPECT_NE(dynamic_cast<const PenTool*>(registry.tool(ToolType::pen)), nullptr);
    EXPECT_EQ(registry.tool(ToolType::crop), nullptr);
    EXPECT_EQ(registry.tool(ToolType::stickyNote), nullptr);
    const auto replacement = std::make_shared<PenTool>();
    // Registering goes by the tool's own type, so a second pen tool takes the first one's place.
    registry.registerTool(replacement);
    EXPECT_EQ(registry.tool(ToolType::pen), replacement.get());
}

// --- hit-testing and erasing

TEST_F(AnnotationLayerTest, TheLaterOfOverlappingStrokesIsHitAndErasedFirst)
{
    // A horizontal and a vertical line that cross at the centre, so both are within reach of the
    // same point.
    const Stroke older = pen({{0.1, 0.5}, {0.9, 0.5}});
    const Stroke newer = pen({{0.5, 0.1}, {0.5, 0.9}});
    layer->addStroke(older);
    layer->addStroke(newer);
    const QPointF crossing(0.5, 0.5);
    EXPECT_EQ(layer->hitTestStroke(crossing)->id(), newer.id());
    // This overload takes a point and returns the stroke it erased. It must pick the stroke the
    // hit test names, or the user would lose another one than the one pointed at.
    EXPECT_EQ(layer->removeStroke(crossing)->id(), newer.id());
    EXPECT_FALSE(layer->layerForStroke(newer.id()));
    EXPECT_EQ(layer->removeStroke(crossing)->id(), older.id());
    EXPECT_TRUE(layer->getAllStrokes().isEmpty());
    EXPECT_TRUE(layer->sublayers().empty());
    // With nothing left under the point, the answer is empty.
    EXPECT_FALSE(layer->removeStroke(crossing));
}

// One stroke on an otherwise empty layer, a point, and whether that point reaches the stroke.
struct HitCase {
    const char* what;
    Stroke stroke;
    double zoom;
    QPointF layerPoint;  // in points of a 1000 x 1000 layer
    bool hit;
};

// The reach is 10 points at zoom 1 and grows with the zoom. Near a stroke's own point half the
// line width is added: 10 + 4 / 2 = 12, so 12 away hits and 12.5 misses. Along a segment that half
// is left out: 10 away hits and 11 misses, until zoom 2 doubles the reach to 20.
TEST(AnnotationLayerHits, ToleranceGrowsWithZoomAndLineWidthWidensOnlyThePoints)
{
    // The blur from 100 to 300 is widened by 10 to 90 to 310, with the lower edge inside and the
    // upper edge outside. The single point of a note makes an empty box that the same widening
    // turns into 490 to 510. Text gets no widening: its box runs from 500 up to, but not
    // including, 600 across and 540 upwards. Past the segment's end, 913 is 13 from the last point
    // at 900, beyond the 12 allowed there.
    const QList<HitCase> cases{
        {"dot, 12 away", pen({{0.5, 0.5}}, 4), 1, {512, 500}, true},
        {"dot, 12.5 away", pen({{0.5, 0.5}}, 4), 1, {512.5, 500}, false},
        {"dot, zoom 2, 22 away", pen({{0.5, 0.5}}, 4), 2, {500, 522}, true},
        {"segment middle, 11 away", pen({{0.1, 0.5}, {0.9, 0.5}}, 4), 1, {500, 511}, false},
        {"segment middle, 11 away, zoom 2", pen({{0.1, 0.5}, {0.9, 0.5}}, 4), 2, {500, 511}, true},
        {"segment middle, 10 away", pen({{0.1, 0.5}, {0.9, 0.5}}, 4), 1, {500, 510}, true},
        {"past the segment end", pen({{0.1, 0.5}, {0.9, 0.5}}, 4), 1, {913, 500}, false},
        {"blur at the lower edge", area(ToolType::blur, {{0.1, 0.1}, {0.3, 0.3}}), 1, {90, 90}, true},
        {"blur just inside", area(ToolType::blur, {{0.1, 0.1}, {0.3, 0.3}}), 1, {309.9, 200}, true},
        {"blur at the upper edge", area(ToolType::blur, {{0.1, 0.1}, {0.3, 0.3}}), 1, {310, 200}, false},
        {"blur below", area(ToolType::blur, {{0.1, 0.1}, {0.3, 0.3}}), 1, {200, 89}, false},
        {"note by its box", area(ToolType::stickyNote, {{0.5, 0.5}}), 1, {505, 495}, true},
        {"crop by its box", area(ToolType::crop, {{0.1, 0.1}, {0.2, 0.2}}), 1, {150, 150}, true},
        {"no points", pen({}, 4), 1, {0, 0}, false},
        {"text beside its box", text({0.5, 0.5}, 100, 40), 1, {495, 520}, false},
        {"text in its box", text({0.5, 0.5}, 100, 40), 1, {500, 500}, true},
        {"text at its far edge", text({0.5, 0.5}, 100, 40), 1, {600, 520}, false},
    };
    // A new layer for each case, so no earlier stroke can take the hit.
    for (const HitCase& c : cases) {
        auto layer = std::make_shared<AnnotationLayer>();
        layer->setFrame(QRectF(0, 0, 1000, 1000));
        layer->setCurrentZoom(c.zoom);
        layer->addStroke(c.stroke);
        // The table is in points of the 1000 x 1000 layer, while the layer takes fractions.
        const auto hit = layer->hitTestStroke(c.layerPoint / 1000.0);
        EXPECT_EQ(hit.has_value(), c.hit) << c.what;
        if (c.hit) {
            // Erasing is held to the same answer as the hit test, in the cases that hit and,
            // below, in those that miss.
            EXPECT_EQ(layer->removeStroke(c.layerPoint / 1000.0)->id(), c.stroke.id()) << c.what;
            EXPECT_TRUE(layer->getAllStrokes().isEmpty()) << c.what;
        } else {
            EXPECT_FALSE(layer->removeStroke(c.layerPoint / 1000.0)) << c.what;
            EXPECT_EQ(layer->getAllStrokes().size(), 1) << c.what;
        }
    }
}

// --- size and zoom changes

TEST_F(AnnotationLayerTest, ScaleToFitStretchesLinesAndResizesBlurContainers)
{
    const Stroke line = pen({{0.1, 0.1}, {0.5, 0.5}});
    const Stroke box = text({0.25, 0.5});
    const Stroke blur = area(ToolType::blur, {{0.1, 0.1}, {0.4, 0.4}});
    layer->addStroke(line);
    layer->addStroke(box);
    layer->addStroke(blur);
    layer->updateCurrentStroke(pen({{0.2, 0.2}}));

    // The old width is 0, so there is no ratio to scale by. The call must leave the transforms as
    // they are.
    layer->scaleToFit(QRectF(0, 0, 0, 300), QRectF(0, 0, 800, 600));
    EXPECT_TRUE(layer->layerForStroke(line.id())->transform().isIdentity());

    // The frame is enlarged first, then the strokes are fitted from the old bounds to the new: 800
    // / 400 and 600 / 300 both give 2.
    layer->setFrame(QRectF(0, 0, 800, 600));
    layer->scaleToFit(QRectF(0, 0, 400, 300), QRectF(0, 0, 800, 600));
    layer->scaleToFit(QRectF(0, 0, 400, 300), QRectF(0, 0, 800, 600));  // does not compound
    EXPECT_EQ(layer->layerForStroke(line.id())->transform(), QTransform::fromScale(2, 2));
    EXPECT_EQ(layer->layerForStroke(box.id())->transform(), QTransform::fromScale(2, 2));
    // The preview is stretched as well, so a line being drawn stays aligned with the finished
    // ones.
    EXPECT_EQ(layer->currentStrokeLayer()->transform(), QTransform::fromScale(2, 2));
    // A blur's container takes the new bounds as its frame and has no transform, unlike the line
    // and the text.
    const auto container = layer->layerForStroke(blur.id());
    EXPECT_EQ(container->frame(), QRectF(0, 0, 800, 600));
    EXPECT_TRUE(container->transform().isIdentity());
    // The patch was (40, 30, 120, 90); twice doubled from the same bounds it
    // would be 4x, so this also shows the second call re-derives from the first.
    EXPECT_EQ(container->sublayers().front()->frame(), QRectF(160, 120, 480, 360));
}

// Records what each rebuild call saw.
class RecordingPenTool : public PenTool {
public:
    // Mutable because rebuildLayer is const in the tool, and the recording has to happen inside
    // it.
    mutable std::vector<std::pair<QTransform, QRectF>> seen;
    mutable std::vector<double> zooms;
    void rebuildLayer(Layer& layer, const Stroke& stroke, const QRectF& rect, double zoom,
                      const QImage& image) const override
    {
        // Noted before the pen tool runs, so the record holds the state the layer was handed over
        // in and not what the tool made of it.
        seen.emplace_back(layer.transform(), layer.frame());
        zooms.push_back(zoom);
        PenTool::rebuildLayer(layer, stroke, rect, zoom, image);
    }
};

// scaleToFit only stretches what is there; the rebuild afterwards lays it out sharply at the new
// size. The stretch must be gone before a tool lays out its layer, or both enlargements would add
// up.
TEST(AnnotationLayerRebuild, LayersAreResetThenRelaidAtTheNewZoom)
{
    AnnotationToolRegistry registry;
    auto recorder = std::make_shared<RecordingPenTool>();
    // Takes the place of the registry's pen tool. The test keeps its own pointer to read the
    // records afterwards.
    registry.registerTool(recorder);
    auto layer = std::make_shared<AnnotationLayer>(registry);
    layer->setFrame(QRectF(0, 0, 400, 300));
    const Stroke line = pen({{0.1, 0.1}, {0.5, 0.5}}, 4);
    const Stroke box = text({0.25, 0.5});
    layer->addStroke(line);
    layer->addStroke(box);
    // Switched on so the test can see the text's mirroring survive a reset of its transform.
    layer->setFlippedHorizontally(true);
    const auto penLayer = layer->layerForStroke(line.id());
    const auto order = layer->sublayers();

    layer->setFrame(QRectF(0, 0, 800, 600));
    // Leaves a scale of 2 on the sublayers, which the rebuild has to undo.
    layer->scaleToFit(QRectF(0, 0, 400, 300), QRectF(0, 0, 800, 600));
    layer->setCurrentZoom(2);
    layer->rebuildStrokesForCurrentBounds();

    // One call, for the pen line; the text goes to its own tool.
    ASSERT_EQ(recorder->seen.size(), 1u);
    EXPECT_TRUE(recorder->seen[0].first.isIdentity());
    EXPECT_EQ(recorder->seen[0].second, QRectF(0, 0, 800, 600));
    EXPECT_EQ(recorder->zooms[0], 2);
    EXPECT_EQ(layer->sublayers(), order);  // same objects, same stacking
    // 4 at zoom 2. A leftover stretch would have shown this as 16.
    EXPECT_EQ(std::dynamic_pointer_cast<ShapeLayer>(penLayer)->lineWidth(), 8);
    EXPECT_TRUE(penLayer->transform().isIdentity());
    const auto textLayer = layer->layerForStroke(box.id());
    // The scale of 2 is gone and the mirroring is back, since it belongs to the layer's state and
    // not to the old size.
    EXPECT_EQ(textLayer->transform(), QTransform::fromScale(-1, 1));
    EXPECT_EQ(textLayer->frame(), QRectF(200, 300, 200, 80));  // the wrapped box at zoom 2
}

}  // namespace

// A busy layer paints its finished strokes from one bitmap: after every kind
// of change it must still look exactly as its strokes painted one by one.
TEST_F(AnnotationLayerTest, BusyLayerLooksAsItsStrokesPaintedOneByOneAfterEveryChange)
{
    // The reference picture, painted straight from the sublayers without the annotation layer's
    // own painting. The comparison is pixel by pixel, so the render hints and the clip count as
    // much as the strokes.
    const auto oneByOne = [this] {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        // The layer's y points up and the image's down: move to the bottom edge, then flip.
        painter.translate(0, 300);
        painter.scale(1, -1);
        painter.setClipRect(layer->bounds());
        for (const auto& sublayer : layer->sublayers())
            sublayer->render(painter);
        return image;
    };
    QList<Stroke> strokes;
    // Every fourth stroke, from the first on, is a wide half-transparent highlighter. Neighbours
    // overlap, so a wrong stacking order or a stroke painted twice changes the colours.
    for (int i = 0; i < 24; ++i) {
        const double x = 0.04 * i;
        strokes << Stroke::line(i % 4 ? ToolType::pen : ToolType::highlighter, {{x, 0.1}, {x + 0.05, 0.5}, {x, 0.9}},
                                CodableColor(0.1 * (i % 10), 0.3, 0.6), i % 4 ? 3 : 14, i % 4 ? 1.0 : 0.5);
        layer->addStroke(strokes.last());
    }
    const Stroke label = text({0.3, 0.4});
    layer->addStroke(label);
    // Rendered once before the changes, so that a bitmap kept from here would show up as stale in
    // the comparisons below.
    EXPECT_EQ(layer->renderToImage(), oneByOne()) << "first paint";

    // The changes run in this order on the same layer and add up. Hiding is done on the sublayer
    // itself and not through the annotation layer, which has to notice it all the same.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a stroke added", [&] { layer->addStroke(pen({{0.1, 0.2}, {0.9, 0.8}}, 6)); }},
        {"a stroke removed", [&] { layer->removeStroke(strokes[5]); }},
        {"a stroke erased", [&] { layer->removeStroke(QPointF(0.04 * 9 + 0.05, 0.5)); }},
        {"a layer hidden by its holder", [&] { layer->layerForStroke(strokes[7].id())->setHidden(true); }},
        {"text moved", [&] { layer->moveTextStroke(label.id(), {0.6, 0.2}); }},
        {"text mirrored", [&] { layer->setFlippedHorizontally(true); }},
        {"zoomed", [&] { layer->setCurrentZoom(2); layer->rebuildStrokesForCurrentBounds(); }},
        {"a stroke being drawn", [&] { layer->updateCurrentStroke(pen({{0.2, 0.8}, {0.7, 0.3}}, 9)); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        EXPECT_EQ(layer->renderToImage(), oneByOne()) << what;
    }
}
