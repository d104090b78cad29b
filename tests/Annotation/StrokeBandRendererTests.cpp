#include <gtest/gtest.h>

#include <QPainter>

#include "Annotation/AnnotationLayer.h"
#include "Annotation/AnnotationToolRegistry.h"
#include "Annotation/StrokeBandRenderer.h"
#include "Platform/TextLayer.h"

namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 160;

// Pens and highlighters over them, crossing each other and running across
// the image top to bottom, so every band edge cuts through several lines;
// one is a dot, one lies partly outside the image.
QList<Stroke> crossingStrokes()
{
    QList<Stroke> strokes;
    for (int i = 0; i < 6; ++i) {
        const double x = 0.1 + 0.15 * i;
        strokes << Stroke::line(ToolType::pen, {{x, -0.1}, {x + 0.08, 0.3}, {x - 0.05, 0.7}, {x + 0.02, 1.05}},
                                CodableColor(0.15 * i, 0.2, 0.8 - 0.1 * i), 3 + i, 1.0);
    }
    strokes << Stroke::line(ToolType::highlighter, {{0.0, 0.5}, {0.5, 0.55}, {1.0, 0.45}},
                            CodableColor(1.0, 0.9, 0.0), 18, 0.5);
    strokes << Stroke::line(ToolType::highlighter, {{0.2, 0.9}, {0.6, 0.1}}, CodableColor(0.2, 1.0, 0.3), 14, 0.4);
    strokes << Stroke::line(ToolType::pen, {{0.5, 0.5}}, CodableColor(0.9, 0.1, 0.1), 9, 1.0);
    strokes << Stroke::line(ToolType::eraser, {{0.9, 0.2}, {1.2, 0.4}}, CodableColor(0.0, 0.0, 0.0), 5, 0.8);
    return strokes;
}

std::vector<std::shared_ptr<Layer>> layersFor(const QList<Stroke>& strokes, const QSizeF& size, double zoom)
{
    std::vector<std::shared_ptr<Layer>> layers;
    for (const Stroke& stroke : strokes)
        layers.push_back(AnnotationToolRegistry::shared().tool(stroke.toolType)->createLayer(
            stroke, QRectF(QPointF(0, 0), size), zoom, QImage()));
    return layers;
}

std::vector<const Layer*> pointers(const std::vector<std::shared_ptr<Layer>>& layers)
{
    std::vector<const Layer*> out;
    for (const auto& layer : layers)
        out.push_back(layer.get());
    return out;
}

QImage blank()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// y up inside the layer, as the capture window paints it, at `scale`
// pixels per point and shifted by part of a pixel.
QTransform viewWorld(double scale)
{
    return QTransform::fromScale(scale, -scale) * QTransform::fromTranslate(0.25, kHeight);
}

// Each stroke layer painting itself, one after the other.
QImage oneByOne(const std::vector<std::shared_ptr<Layer>>& layers, const QTransform& world)
{
    QImage image = blank();
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setWorldTransform(world);
    for (const auto& layer : layers)
        layer->render(painter);
    return image;
}

int differingPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

}  // namespace

// Band edges must leave no seam and lose no stroke, and the blending of a
// highlighter over the pens under it stays as painted one by one: the bands,
// on every core or on one thread, give exactly the pixels of each stroke
// layer painting itself.
TEST(StrokeBandRenderer, BandsGiveThePixelsOfTheStrokesPaintedOneByOne)
{
    for (const double zoom : {1.0, 1.5}) {
        const QSizeF size(kWidth / zoom, kHeight / zoom);
        const auto layers = layersFor(crossingStrokes(), size, zoom);
        const QTransform world = viewWorld(zoom);
        const QImage expected = oneByOne(layers, world);
        ASSERT_GT(differingPixels(expected, blank()), 2000) << "the strokes draw something";
        for (const int bandHeight : {1, 7, 16, kHeight}) {
            for (const bool parallel : {true, false}) {
                QImage image = blank();
                ASSERT_TRUE(StrokeBandRenderer::render(image, pointers(layers), world, bandHeight, parallel));
                EXPECT_EQ(differingPixels(image, expected), 0)
                    << "zoom " << zoom << ", bands of " << bandHeight << (parallel ? " rows on all cores" : " rows");
            }
        }
    }
}

TEST(StrokeBandRenderer, LeavesWhatItCannotDrawToItsCaller)
{
    const auto layers = layersFor(crossingStrokes(), QSizeF(kWidth, kHeight), 1);
    const std::vector<const Layer*> lines = pointers(layers);
    EXPECT_TRUE(StrokeBandRenderer::accepts(lines, viewWorld(1)));

    const auto refuses = [](const std::vector<const Layer*>& candidates, const QTransform& world) {
        QImage image = blank();
        const bool drawn = StrokeBandRenderer::render(image, candidates, world, 16, true);
        return !drawn && !StrokeBandRenderer::accepts(candidates, world) && image == blank();
    };
    EXPECT_TRUE(refuses(lines, QTransform().rotate(30))) << "a turned painter";

    TextLayer label;
    std::vector<const Layer*> withText = lines;
    withText.push_back(&label);
    EXPECT_TRUE(refuses(withText, viewWorld(1))) << "a text layer";

    layers[2]->setShadowOpacity(0.5);
    EXPECT_TRUE(refuses(lines, viewWorld(1))) << "a line with a shadow";
}

// The busy annotation layer draws its bitmap through the bands after a zoom
// and after the strokes are laid out afresh; it must look as its strokes
// painted one by one inside its bounds.
TEST(StrokeBandRenderer, BusyLayerAfterAZoomLooksAsItsStrokesPaintedOneByOne)
{
    auto layer = std::make_shared<AnnotationLayer>();
    layer->setFrame(QRectF(0, 0, kWidth, kHeight));
    for (int copy = 0; copy < 2; ++copy) {
        for (Stroke stroke : crossingStrokes()) {
            for (QPointF& point : stroke.points)
                point = QPointF(point.x() * 0.9 + 0.05 * copy, point.y());
            layer->addStroke(stroke);
        }
    }
    const auto oneByOneInBounds = [&layer] {
        const QSize size = layer->bounds().size().toSize();
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        painter.translate(0, size.height());
        painter.scale(1, -1);
        painter.setClipRect(layer->bounds());
        for (const auto& sublayer : layer->sublayers())
            sublayer->render(painter);
        return image;
    };
    EXPECT_EQ(layer->renderToImage(), oneByOneInBounds()) << "first paint";

    const QRectF old = layer->bounds();
    const QRectF zoomed(0, 0, kWidth * 1.5, kHeight * 1.5);
    layer->setFrame(zoomed);
    layer->scaleToFit(old, zoomed);
    layer->setCurrentZoom(1.5);
    layer->rebuildStrokesForCurrentBounds();
    const QImage afterZoom = layer->renderToImage();
    EXPECT_EQ(afterZoom.size(), zoomed.size().toSize());
    EXPECT_EQ(afterZoom, oneByOneInBounds()) << "after the zoom";

    // Strokes finished afterwards are drawn over the bitmap as it is; one
    // taken away again has it drawn afresh.
    const Stroke over = Stroke::line(ToolType::highlighter, {{0.1, 0.2}, {0.9, 0.3}}, CodableColor(0.3, 0.3, 1.0), 16,
                                     0.5);
    layer->addStroke(over);
    EXPECT_EQ(layer->renderToImage(), oneByOneInBounds()) << "a highlighter finished over the others";
    layer->addStroke(Stroke::line(ToolType::pen, {{0.5, 0.0}, {0.5, 1.0}}, CodableColor(0.0, 0.0, 0.0), 3, 1.0));
    layer->addStroke(Stroke::line(ToolType::pen, {{0.0, 0.5}, {1.0, 0.5}}, CodableColor(1.0, 0.0, 0.0), 5, 1.0));
    EXPECT_EQ(layer->renderToImage(), oneByOneInBounds()) << "two pens finished at once";
    layer->removeStroke(over);
    EXPECT_EQ(layer->renderToImage(), oneByOneInBounds()) << "the highlighter taken away";
}
