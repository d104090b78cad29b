// Speed and memory of a pinned capture, on the offscreen platform:
//   - creating and showing the window for a 1920 x 1080 capture;
//   - one drawing step: a pointer move (handled and painted) while a pen
//     stroke of 1,000 points is in progress;
//   - the heap a pinned 1920 x 1080 capture adds, against its image bytes.
#include "Overlay/OverlayToolState.h"
#include "../tests/Overlay/FakeToolState.h"
#include "Capture/CaptureMetadata.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace {

// Fills all pixels with a gradient that repeats every 256 pixels, so the picture is neither blank
// nor one colour. Pixel (300, 200) becomes red 44, green 200, blue 244; qRgb makes it opaque.
QImage captureImage()
{
    QImage image(1920, 1080, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x & 0xff, y & 0xff, (x + y) & 0xff);
    }
    return image;
}

// The rectangle has the same 1920 x 1080 size as captureImage(), so picture and record agree.
CaptureMetadata record()
{
    return CaptureMetadata(GlobalRect(0, 0, 1920, 1080), 0);
}

void sendMouse(QWidget* view, QEvent::Type type, QPointF local)
{
    // In Qt a move is caused by no button, while the left one stays in the held buttons; that
    // makes the moves after a press a drag.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, view->mapToGlobal(local), button, Qt::LeftButton, Qt::NoModifier);
    // sendEvent runs the handler before it returns, so the event can live on the stack and the
    // handling falls inside the caller's timing.
    QApplication::sendEvent(view, &event);
}

void BM_CreateAndShowPinnedCapture(benchmark::State& state)
{
    const QImage image = captureImage();
    for (auto _ : state) {
        auto overlay = std::make_unique<OverlayWindow>(image, record());
        overlay->show();
        // repaint() paints at once instead of waiting for the event loop, which puts the first
        // paint inside the measured time.
        overlay->overlayView()->repaint();
        benchmark::DoNotOptimize(overlay.get());
        state.PauseTiming();
        overlay.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateAndShowPinnedCapture)->Unit(benchmark::kMillisecond);

void BM_DrawingStepWithLongStroke(benchmark::State& state)
{
    OverlayWindow overlay(captureImage(), record());
    overlay.show();
    QCoreApplication::processEvents();
    OverlayToolState& tools = OverlayWindow::toolState();
    tools.setCurrentTool(ToolType::pen);
    QWidget* view = overlay.overlayView();
    sendMouse(view, QEvent::MouseButtonPress, {10, 10});
    // Together with the press this sends 1,000 points, a diagonal from (10, 10) to (1009, 1009);
    // neither remainder wraps at this length.
    for (int i = 1; i < 1000; ++i)
        sendMouse(view, QEvent::MouseMove, {10.0 + (i % 1900), 10.0 + (i % 1000)});
    int step = 0;
    for (auto _ : state) {
        // The stroke grows by one point per step; keep it at about 1,000.
        sendMouse(view, QEvent::MouseMove, {double(100 + (step++ % 800)), 500});
        QCoreApplication::processEvents();  // the repaint the move asked for
    }
    sendMouse(view, QEvent::MouseButtonRelease, {500, 500});
    // The tool state is shared by the benchmarks, so the pen must not stay selected for the next
    // one.
    tools.setCurrentTool(std::nullopt);
}
// The fixed count bounds the stroke's growth: 200 steps add at most 200 points.
BENCHMARK(BM_DrawingStepWithLongStroke)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_PinnedCaptureMemory(benchmark::State& state)
{
    const QImage image = captureImage();
    const double imageBytes = double(image.sizeInBytes());
    // Both figures are overwritten on each pass, so the counters report the last one.
    double added = 0;
    double backingStore = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const auto before = mallinfo2().uordblks;
        auto overlay = std::make_unique<OverlayWindow>(image, record());
        overlay->show();
        overlay->overlayView()->repaint();
        QCoreApplication::processEvents();
        // Converting before subtracting lets a shrinking heap give a negative figure instead of
        // wrapping round.
        added = double(mallinfo2().uordblks) - double(before);
        const QSize pixels = overlay->size() * overlay->devicePixelRatioF();
        // Four bytes per device pixel: a 1920 x 1080 window at ratio 1 takes 8,294,400 bytes.
        backingStore = double(pixels.width()) * pixels.height() * 4;
        overlay.reset();
        QCoreApplication::processEvents();
    }
    // The image itself plus what pinning it adds, in image sizes.
    state.counters["imageMB"] = imageBytes / 1e6;
    state.counters["addedMB"] = added / 1e6;
    state.counters["windowBufferMB"] = backingStore / 1e6;
    // The image was allocated before the first reading, so its bytes are added here. If pinning
    // adds 8,294,400 bytes, this gives 2.0.
    state.counters["totalPerImage"] = (imageBytes + added) / imageBytes;
    state.counters["withoutWindowBufferPerImage"] = (imageBytes + added - backingStore) / imageBytes;
}
BENCHMARK(BM_PinnedCaptureMemory)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform when constructed; a value already set
    // wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchSupport::isolateHome();
    QApplication app(argc, argv);
    FakeToolState tools;
    OverlayWindow::setToolState(&tools);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
