// Figures for the annotation model: the zoom rebuild and the full render of
// a busy capture (both should stay well under a 16 ms frame), and the blur
// of a typical patch (under 5 ms).
#include <QGuiApplication>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <cmath>

#include "Annotation/AnnotationLayer.h"
#include "Platform/GaussianBlur.h"

namespace {

// A wandering pen line of `count` points, normalised to the layer.
Stroke wanderingStroke(int index, int count)
{
    QRandomGenerator random(quint32(index + 1));
    QList<QPointF> points;
    points.reserve(count);
    double x = random.bounded(1.0), y = random.bounded(1.0);
    for (int i = 0; i < count; ++i) {
        x = std::clamp(x + (random.bounded(1.0) - 0.5) * 0.01, 0.0, 1.0);
        y = std::clamp(y + (random.bounded(1.0) - 0.5) * 0.01, 0.0, 1.0);
        points.append({x, y});
    }
    const ToolType type = index % 5 == 0 ? ToolType::highlighter : ToolType::pen;
    return Stroke::line(type, points, CodableColor(random.bounded(1.0), 0.2, 0.4), type == ToolType::pen ? 4 : 18,
                        type == ToolType::pen ? 1.0 : 0.5);
}

std::shared_ptr<AnnotationLayer> busyLayer(QSizeF size)
{
    auto layer = std::make_shared<AnnotationLayer>();
    layer->setFrame(QRectF(QPointF(0, 0), size));
    for (int i = 0; i < 500; ++i)
        layer->addStroke(wanderingStroke(i, 200));
    return layer;
}

void BM_RebuildAfterZoom_500x200(benchmark::State& state)
{
    const auto layer = busyLayer({960, 540});
    bool zoomedIn = false;
    for (auto _ : state) {
        const QRectF old = layer->bounds();
        const QRectF next(0, 0, zoomedIn ? 960 : 1920, zoomedIn ? 540 : 1080);
        layer->setFrame(next);
        layer->scaleToFit(old, next);
        layer->setCurrentZoom(zoomedIn ? 1.0 : 2.0);
        layer->rebuildStrokesForCurrentBounds();
        zoomedIn = !zoomedIn;
    }
}
BENCHMARK(BM_RebuildAfterZoom_500x200)->Unit(benchmark::kMillisecond);

void BM_RenderLayer_1920x1080_500Strokes(benchmark::State& state)
{
    const auto layer = busyLayer({1920, 1080});
    layer->renderToImage();  // the first frame builds the stroke bitmaps
    for (auto _ : state) {
        QImage image = layer->renderToImage();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RenderLayer_1920x1080_500Strokes)->Unit(benchmark::kMillisecond);

// The first frame after a zoom change, when every stroke bitmap is rebuilt.
void BM_FirstRenderAfterZoom_1920x1080_500Strokes(benchmark::State& state)
{
    const auto layer = busyLayer({1920, 1080});
    double zoom = 1;
    for (auto _ : state) {
        zoom = zoom == 1 ? 1.5 : 1;
        layer->setCurrentZoom(zoom);
        layer->rebuildStrokesForCurrentBounds();
        QImage image = layer->renderToImage();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FirstRenderAfterZoom_1920x1080_500Strokes)->Unit(benchmark::kMillisecond);

// The frame a zoom step shows at once, as the capture window does: the layer
// resized and its strokes stretched, before they are laid out afresh.
void BM_FrameDuringZoom_1920x1080_500Strokes(benchmark::State& state)
{
    const auto layer = busyLayer({1920, 1080});
    layer->renderToImage();
    bool zoomedIn = false;
    for (auto _ : state) {
        const QRectF old = layer->bounds();
        const QRectF next(0, 0, zoomedIn ? 1920 : 2880, zoomedIn ? 1080 : 1620);
        layer->setFrame(next);
        layer->scaleToFit(old, next);
        QImage image = layer->renderToImage();
        benchmark::DoNotOptimize(image.constBits());
        zoomedIn = !zoomedIn;
    }
}
BENCHMARK(BM_FrameDuringZoom_1920x1080_500Strokes)->Unit(benchmark::kMillisecond);

void BM_GaussianBlur_400x300(benchmark::State& state)
{
    QImage patch(400, 300, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(7);
    for (int y = 0; y < patch.height(); ++y)
        for (int x = 0; x < patch.width(); ++x)
            patch.setPixel(x, y, 0xFF000000u | (random.generate() & 0xFFFFFFu));
    const double sigma = double(state.range(0));
    for (auto _ : state) {
        QImage out = GaussianBlur::blurred(patch, sigma);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_GaussianBlur_400x300)->Arg(6)->Arg(15)->Arg(45)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
