// Whole 1920x1080 screens as users have them (a dark terminal's `ls -l`, a
// dark code editor with its file tree, a news page with a sidebar, a page of
// 14 px text) read by our recognizer and by the tesseract program held to
// one thread, on the same pixels and the same two processors: what our
// words cost beside the program's, in processor and in wall time.
#include "BenchSupport.h"
#include "TesseractProgramRun.h"
#include "Platform/TesseractTextRecognizer.h"
#include "support/ConfinedProcessors.h"
#include "support/RecognizerLog.h"
#include "support/TextPages.h"
#include "support/WholeScreens.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <iostream>
#include <vector>

namespace {

// Both readers get two processors, as on a two-core machine (a child
// process keeps its parent's processors); the second is left to whatever
// else the machine runs meanwhile, most often nearly nothing.
constexpr int processors = 2;
// Each reader's figures are the median of this many readings, ours and the
// program's taken in turn so that both meet the same spell of the machine.
constexpr int runs = 3;

QString textOf(const TextRecognitionResult& result)
{
    QStringList lines;
    for (const RecognizedLine& line : result.lines)
        lines << line.text;
    return lines.join(u'\n');
}

// Counters: our wall and processor time and the program's (medians), the
// words each read of those drawn, and the load average at the end.
void BM_WholeScreen(benchmark::State& state, const std::function<WholeScreens::Screen()>& draw)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (program.isEmpty()) {
        state.SkipWithError("tesseract program not installed");
        return;
    }
    const WholeScreens::Screen screen = draw();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("screen.png"));
    if (!screen.image.save(file)) {
        state.SkipWithError("the screen could not be saved");
        return;
    }
    ConfinedProcessors two(processors);
    TesseractTextRecognizer recognizer;
    RecognizerLog::loadAhead(recognizer);
    // The first reading loads what the later ones find loaded (a second
    // engine, the further models), as a user's first capture of the day does.
    benchmark::DoNotOptimize(recognizer.recognize(screen.image).lines.size());
    std::vector<double> wall, cpu, programWall, programCpu;
    QString ours, theirs;
    for (auto _ : state) {
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer clock;
            const double cpuBefore = BenchSupport::ownCpuSeconds();
            clock.start();
            ours = textOf(recognizer.recognize(screen.image));
            wall.push_back(double(clock.nsecsElapsed()) / 1e6);
            cpu.push_back((BenchSupport::ownCpuSeconds() - cpuBefore) * 1000);
            const ProgramRun peer = runTesseractProgram(program, file);
            if (!peer.error.isEmpty()) {
                state.SkipWithError(qPrintable(peer.error));
                return;
            }
            theirs = peer.text;
            programWall.push_back(peer.wallMs);
            programCpu.push_back(peer.cpuMs);
        }
    }
    state.counters["wall_ms"] = median(wall);
    state.counters["cpu_ms"] = median(cpu);
    state.counters["programWall_ms"] = median(programWall);
    state.counters["programCpu_ms"] = median(programCpu);
    const TextPages::Tally ourWords = TextPages::wordsFound(screen.drawn, ours);
    const TextPages::Tally programWords = TextPages::wordsFound(screen.drawn, theirs);
    state.counters["wordsRight"] = ourWords.right;
    state.counters["programWordsRight"] = programWords.right;
    state.counters["wordsDrawn"] = ourWords.drawn;
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    if (loadAverage.open(QIODevice::ReadOnly))
        state.counters["load"] = loadAverage.readAll().split(' ').value(0).toDouble();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const std::pair<const char*, std::function<WholeScreens::Screen()>> screens[] = {
        {"BM_WholeScreen/terminal", &WholeScreens::terminalListing},
        {"BM_WholeScreen/codeEditor", &WholeScreens::codeEditor},
        {"BM_WholeScreen/news", &WholeScreens::newsPage},
        {"BM_WholeScreen/text14", [] { return WholeScreens::textPage(14); }},
    };
    for (const auto& [name, draw] : screens)
        benchmark::RegisterBenchmark(name, BM_WholeScreen, draw)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
