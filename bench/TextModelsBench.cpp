// The text models' load and the first recognition after a start: a fresh
// recognizer stands for a fresh start of the program. The first recognition
// is timed with its engine loaded ahead (at idle time, after a pin) and with
// nothing loaded (a user quicker than the idle load), beside a later one;
// the load's processor time and memory, and what a quiet spell gives back.
#include "BenchSupport.h"
#include "Platform/TesseractTextRecognizer.h"
#include "support/RecognizerLog.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include <sys/resource.h>

namespace {

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// range(0): 1 the engine was loaded ahead, at idle time; 0 nothing was.
void BM_FirstRecognitionAfterStart(benchmark::State& state)
{
    const QImage page = BenchSupport::englishPage();
    const bool loadedAhead = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto recognizer = std::make_unique<TesseractTextRecognizer>();
        if (loadedAhead) {
            RecognizerLog::loadAhead(*recognizer);
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(recognizer->recognize(page).lines.size());
        state.PauseTiming();
        recognizer.reset();
        state.ResumeTiming();
    }
}

void BM_LaterRecognition(benchmark::State& state)
{
    const QImage page = BenchSupport::englishPage();
    TesseractTextRecognizer recognizer;
    benchmark::DoNotOptimize(recognizer.recognize(page).lines.size());
    double cpu = 0;
    for (auto _ : state) {
        const double before = BenchSupport::ownCpuSeconds();
        benchmark::DoNotOptimize(recognizer.recognize(page).lines.size());
        cpu += BenchSupport::ownCpuSeconds() - before;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}

// What the idle-time load costs, what a first recognition adds, and what a
// quiet spell gives back. Run first, before other figures grow the heap.
void BM_TextModelsLoad(benchmark::State& state)
{
    const QImage page = BenchSupport::englishPage();
    for (auto _ : state) {
        TesseractTextRecognizer::Settings settings;
        settings.releaseQuiet = std::chrono::seconds(1);
        TesseractTextRecognizer recognizer(settings);
        const RecognizerLog log;
        const double rest = residentMegabytes();
        const double cpuBefore = BenchSupport::ownCpuSeconds();
        QElapsedTimer took;
        took.start();
        RecognizerLog::loadAhead(recognizer);
        state.counters["loadMs"] = double(took.elapsed());
        state.counters["loadCpuMs"] = (BenchSupport::ownCpuSeconds() - cpuBefore) * 1000;
        state.counters["loadedRss_MB"] = residentMegabytes() - rest;
        benchmark::DoNotOptimize(recognizer.recognize(page).lines.size());
        state.counters["recognizedRss_MB"] = residentMegabytes() - rest;
        log.waitFor(QStringLiteral("let go after a quiet spell"), std::chrono::seconds(30));
        state.counters["releasedRss_MB"] = residentMegabytes() - rest;
    }
}

// The user's road after the hotkey, as the program takes it: its engine
// loaded ahead after the pin, the recognition handed to the thread pool and
// its result back on the GUI thread (the text the user then copies), and
// what the program does after it until it is quiet again (the engines'
// renewal a few seconds later). Counters: the processor time of the whole
// process until the text is back and until it is quiet, beside recognize()
// alone on the same page (BM_LaterRecognition's cpu).
void BM_RecognitionRoad(benchmark::State& state)
{
    const QImage page = BenchSupport::englishPage();
    double textCpu = 0, quietCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TesseractTextRecognizer recognizer;
        RecognizerLog::loadAhead(recognizer);
        const RecognizerLog log;
        QObject view;
        state.ResumeTiming();
        const double before = BenchSupport::ownCpuSeconds();
        QEventLoop loop;
        qsizetype lines = 0;
        recognizer.recognizeAsync(page, &view, [&](const TextRecognitionResult& result) {
            lines = result.lines.size();
            loop.quit();
        });
        loop.exec();
        benchmark::DoNotOptimize(lines);
        textCpu += BenchSupport::ownCpuSeconds() - before;
        state.PauseTiming();
        log.waitFor(QStringLiteral("renewed after a recognition"), std::chrono::seconds(60));
        quietCpu += BenchSupport::ownCpuSeconds() - before;
        state.ResumeTiming();
    }
    state.counters["textCpu_ms"] = benchmark::Counter(textCpu * 1000, benchmark::Counter::kAvgIterations);
    state.counters["untilQuietCpu_ms"] = benchmark::Counter(quietCpu * 1000, benchmark::Counter::kAvgIterations);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    BenchSupport::isolateHome();
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("BM_TextModelsLoad", BM_TextModelsLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    BenchSupport::sampled(benchmark::RegisterBenchmark("BM_FirstRecognitionAfterStart", BM_FirstRecognitionAfterStart), 3, true)
        ->Arg(1)
        ->Arg(0)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    BenchSupport::sampled(benchmark::RegisterBenchmark("BM_LaterRecognition", BM_LaterRecognition), 3, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    BenchSupport::sampled(benchmark::RegisterBenchmark("BM_RecognitionRoad", BM_RecognitionRoad), 3, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
