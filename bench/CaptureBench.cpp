// How long the capture end of a region selection takes, on the offscreen
// platform with a fake grabber that hands out 3840×2160 display images.
#include "Capture/RegionCrop.h"
#include "Capture/RegionSelector.h"
#include "Platform/Desktop.h"
#include "support/FakeScreenGrabber.h"
#include "support/ScriptedAlert.h"

#include <QApplication>
#include <QElapsedTimer>
#include "BenchSupport.h"
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr DisplayID kFirst = 1;
constexpr DisplayID kSecond = 2;

QImage displayImage(int seed)
{
    QImage image(3840, 2160, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x + seed) & 0xff, (y * 3) & 0xff, (x ^ y) & 0xff);
    }
    return image;
}

// Two 3840×2160 displays side by side, one pixel per point.
QList<Desktop::QtScreen> screens()
{
    return {{kFirst, QRectF(0, 0, 3840, 2160), QRectF(), 1.0, QStringLiteral("first")},
            {kSecond, QRectF(3840, 0, 3840, 2160), QRectF(), 1.0, QStringLiteral("second")}};
}

void processEventsUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

struct Fixture {
    Desktop desktop{screens()};
    FakeScreenGrabber grabber;
    ScriptedAlert alerts;

    Fixture()
    {
        grabber.setImage(kFirst, displayImage(1));
        grabber.setImage(kSecond, displayImage(2));
    }

    RegionSelector::Services services(bool freeze)
    {
        RegionSelector::Services s;
        s.desktop = &desktop;
        s.grabber = &grabber;
        s.alert = &alerts;
        s.freezeScreenOnInstant = freeze;
        s.compositing = true;
        return s;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Mouse-up to delivered image: a 1920×1080 selection on a 3840×2160 display.
// Includes the 50 ms the selector waits for the screen to settle before a
// live grab.
void BM_MouseUpToDeliveredImage(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        bool delivered = false;
        auto selector = std::make_unique<RegionSelector>(
            0, [&](const QImage& image, const GlobalRect&, DisplayID) {
                benchmark::DoNotOptimize(image.constBits());
                delivered = true;
            },
            f.services(false));
        selector->beginSelection();
        selector->selectionDidStart({960, 540}, nullptr);
        selector->selectionDidChange({2880, 1620}, nullptr);
        state.ResumeTiming();

        selector->selectionDidEnd({2880, 1620}, nullptr);
        processEventsUntil([&] { return delivered; });

        state.PauseTiming();
        selector.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MouseUpToDeliveredImage)->Unit(benchmark::kMillisecond)->Iterations(20);

// The grab-free part alone: plan and cut a 1920×1080 region out of a
// 3840×2160 image (one copy of the region, none of the display image).
void BM_PlanAndCut(benchmark::State& state)
{
    const QImage display = displayImage(3);
    for (auto _ : state) {
        const RegionCrop crop = RegionCrop::plan({960, 540, 1920, 1080}, {0, 0, 3840, 2160}, display.size());
        QImage cut = RegionCrop::cut(display, crop.cropRect);
        benchmark::DoNotOptimize(cut.constBits());
    }
    state.counters["bytes_copied"] = benchmark::Counter(1920.0 * 1080 * 4);
}
BENCHMARK(BM_PlanAndCut)->Unit(benchmark::kMillisecond);

// Freeze-frame: every display grabbed in parallel and collected on the GUI
// thread. The selection windows built right after are not counted (their
// first paint costs about 0.1 s per 3840×2160 window on the offscreen
// platform, which paints inside show()); the manual time stops at the signal.
void BM_FreezeFrameOfEveryDisplay(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        QElapsedTimer timer;
        double seconds = 0;
        auto selector = std::make_unique<RegionSelector>(0, [](const QImage&, const GlobalRect&, DisplayID) {},
                                                         f.services(true));
        QObject::connect(selector.get(), &RegionSelector::frozenScreensCaptured,
                         [&] { seconds = double(timer.nsecsElapsed()) / 1e9; });
        timer.start();
        selector->beginSelection();
        processEventsUntil([&] { return selector->overlayWindows().size() == 2; });
        state.SetIterationTime(seconds);

        state.PauseTiming();
        selector->close();
        selector.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FreezeFrameOfEveryDisplay)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    BenchSupport::isolateHome();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fixture();  // the display images are made once, outside every timing
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
