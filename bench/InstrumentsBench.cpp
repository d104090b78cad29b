// The capture's instruments on the real X server (scripts/bench runs this on a
// desktop of its own per screen size):
//   - one loupe step: read the sample under the pointer from the display,
//     place the panel, and paint the magnified sample; at 3x and 10x, and the
//     colour picker's step (its 5 x 5 view and one colour reading);
//   - wake-ups with every instrument closed again: the loupe's and the
//     picker's timers must leave nothing behind that wakes the program.
// Without an X display the steps measure Qt's own screen grab instead.
#include "../tests/Overlay/FakeToolState.h"
#include "BenchSupport.h"
#include "Capture/CaptureMetadata.h"
#include "Overlay/OverlayWindow.h"
#include "UI/ColorPickerHUD.h"
#include "UI/LoupeWindow.h"
#include "UI/OverlayContextMenuInstruments.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<OverlayWindow> pinnedCapture()
{
    auto overlay = std::make_unique<OverlayWindow>(BenchSupport::screenLikeImage(400, 300),
                                                   CaptureMetadata(GlobalRect(100, 100, 400, 300), 0));
    overlay->show();
    QCoreApplication::processEvents();
    return overlay;
}

void BM_LoupeStep(benchmark::State& state, double magnification)
{
    OverlayContextMenuInstruments& instruments = OverlayContextMenuInstruments::shared();
    auto overlay = pinnedCapture();
    overlay->magnificationLevel = magnification;
    overlay->toggleLoupe();
    overlay->loupeTimer->stop();  // the steps below are the timer's, taken one by one
    auto* loupe = qobject_cast<LoupeWindow*>(overlay->loupeWindow.data());
    for (auto _ : state) {
        instruments.updateLoupeState(*overlay);
        loupe->repaint();
    }
    state.counters["samplePixels"] = double(loupe->shownImage().width() * loupe->shownImage().height());
    overlay->toggleLoupe();
}

void BM_ColorPickerStep(benchmark::State& state)
{
    OverlayContextMenuInstruments& instruments = OverlayContextMenuInstruments::shared();
    auto overlay = pinnedCapture();
    overlay->toggleColorPicker();
    overlay->loupeTimer->stop();
    overlay->colorPickerTimer->stop();
    auto* loupe = qobject_cast<LoupeWindow*>(overlay->loupeWindow.data());
    for (auto _ : state) {
        instruments.updateLoupeState(*overlay);
        overlay->lastColorSampleTime = {};  // past the throttle every time
        instruments.updateColorPickerState(*overlay);
        loupe->repaint();
        if (overlay->colorPickerHUDWindow)
            overlay->colorPickerHUDWindow->repaint();
    }
    overlay->toggleColorPicker();
}

// Wake-ups of the event loop over one second with a capture pinned: after its
// loupe and its colour picker were each opened and closed, and, to hold that
// against, with no instrument ever opened.
void measureWakeups(benchmark::State& state, bool instrumentsUsed)
{
    auto overlay = pinnedCapture();
    if (instrumentsUsed) {
        overlay->toggleLoupe();
        overlay->toggleLoupe();
        overlay->toggleColorPicker();
        overlay->toggleColorPicker();
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int wakeups = 0;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const auto counting = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { ++wakeups; });
    int timers = 0;
    for (auto _ : state) {
        wakeups = 0;
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
        timers = int(overlay->findChildren<QTimer*>().size());
    }
    QObject::disconnect(counting);
    state.counters["wakeups"] = wakeups;
    state.counters["instrumentTimers"] = timers;
}

}  // namespace

int main(int argc, char** argv)
{
    BenchSupport::isolateHome();
    QApplication app(argc, argv);
    FakeToolState tools;
    OverlayWindow::setToolState(&tools);
    OverlayWindow::setInstruments(&OverlayContextMenuInstruments::shared());
    // Named by the screen they ran on: scripts/bench runs this once per size.
    const QSize screen = QGuiApplication::primaryScreen()->size() * QGuiApplication::primaryScreen()->devicePixelRatio();
    const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
    for (int level : {3, 10})
        benchmark::RegisterBenchmark(("BM_LoupeStep/" + size + "/" + std::to_string(level)).c_str(),
                                     [level](benchmark::State& state) { BM_LoupeStep(state, level); })
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_ColorPickerStep/" + size).c_str(), BM_ColorPickerStep)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_WakeupsWithInstrumentsClosed/" + size).c_str(),
                                 [](benchmark::State& state) { measureWakeups(state, true); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_WakeupsNoInstrumentEverOpened/" + size).c_str(),
                                 [](benchmark::State& state) { measureWakeups(state, false); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    OverlayWindow::setInstruments(nullptr);
    return 0;
}
