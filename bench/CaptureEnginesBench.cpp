// What the capture engines add on top of a grab, on the offscreen platform
// with a fake grabber that hands out 3840×2160 display images: the legacy
// engine's convert-and-cut, and the display stream's change-to-frame road.
#include "Capture/ImageCropper.h"
#include "Capture/LegacyCaptureEngine.h"
#include "Capture/ScreenCaptureEngine.h"
#include "Platform/Desktop.h"
#include "support/FakeDamageWatcher.h"
#include "support/FakeScreenGrabber.h"

#include <QApplication>
#include <QElapsedTimer>
#include "BenchSupport.h"
#include <benchmark/benchmark.h>

namespace {

constexpr DisplayID kDisplay = 1;

QImage displayImage()
{
    QImage image(3840, 2160, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x & 0xff, (y * 3) & 0xff, (x ^ y) & 0xff);
    }
    return image;
}

struct Fixture {
    Desktop desktop{QList<Desktop::QtScreen>{{kDisplay, QRectF(0, 0, 3840, 2160), QRectF(), 1.0, QStringLiteral("4k")}}};
    FakeScreenGrabber grabber;
    QImage display = displayImage();

    Fixture() { grabber.setImage(kDisplay, display); }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void processEventsUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// A 1920×1080 region through the legacy engine: look-up, conversion, the
// fake grab (no pixels copied) and the cut of the region.
void BM_LegacyCaptureRegion(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const auto target = LegacyCaptureEngine::target(kDisplay, f.desktop, f.grabber);
        const CaptureResult<QImage> image = LegacyCaptureEngine::captureRegion({960, 540, 1920, 1080}, target);
        benchmark::DoNotOptimize(image.value().constBits());
    }
}
BENCHMARK(BM_LegacyCaptureRegion)->Unit(benchmark::kMillisecond);

// The CPU crop alone: a 1920×1080 region of a 3840×2160 image.
void BM_CpuCrop(benchmark::State& state)
{
    const QImage& display = fixture().display;
    for (auto _ : state) {
        const std::optional<QImage> cut = ImageCropper::crop(display, QRect(960, 540, 1920, 1080));
        benchmark::DoNotOptimize(cut->constBits());
    }
}
BENCHMARK(BM_CpuCrop)->Unit(benchmark::kMillisecond);

// From a reported change to the frame in the GUI thread's hands, for a
// 3840×2160 display in its own pixel format. The fake grab copies nothing, so
// this is the engine's own cost: the thread hand-over and the queued call.
// (A real grab is its own image, which the engine relabels as ARGB32 in place;
// the fake's image is shared with the fake, so a relabel would copy it.)
// Between changes the stream is left its frame interval; `idleGrabs` counts
// the grabs an idle second cost.
void BM_StreamChangeToFrame(benchmark::State& state)
{
    Fixture& f = fixture();
    FakeDamageWatcher* watcher = nullptr;
    ScreenCaptureEngine engine(kDisplay, f.desktop, f.grabber, [&] {
        auto made = std::make_unique<FakeDamageWatcher>();
        watcher = made.get();
        return made;
    });
    int frames = 0;
    engine.start(0, 0, QImage::Format_RGB32, [&](const QImage& frame, int, int) {
        benchmark::DoNotOptimize(frame.constBits());
        ++frames;
    });
    processEventsUntil([&] { return frames == 1; });

    for (auto _ : state) {
        QElapsedTimer rest;
        rest.start();
        processEventsUntil([&] { return rest.elapsed() > 2 * ScreenCaptureEngine::frameInterval.count(); });
        const int before = frames;
        QElapsedTimer timer;
        timer.start();
        watcher->damage();
        processEventsUntil([&] { return frames > before; });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }

    const int grabsBefore = f.grabber.grabCount();
    QElapsedTimer idle;
    idle.start();
    processEventsUntil([&] { return idle.elapsed() > 1000; });
    state.counters["idleGrabs"] = double(f.grabber.grabCount() - grabsBefore);
    engine.stop();
}
BENCHMARK(BM_StreamChangeToFrame)->Unit(benchmark::kMillisecond)->Iterations(30)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    BenchSupport::isolateHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fixture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
