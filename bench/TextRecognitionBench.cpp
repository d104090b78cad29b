// Recognising the text of a full-HD picture of ordinary screen text, with our
// engine wrapper and, side by side, with the tesseract program on the same
// file. The program's figure includes starting it and loading the model, which
// our wrapper does once per run of Pelloquin.
#include "BenchSupport.h"
#include "TesseractProgramRun.h"
#include "Platform/TesseractTextRecognizer.h"
#include "support/ConfinedProcessors.h"
#include "support/HeldOutPictures.h"
#include "support/TestEnvironment.h"
#include "support/TestFonts.h"
#include "support/TextPages.h"
#include "support/WholeScreens.h"
#include "support/RecognizerLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <optional>
#include <thread>

#include <memory>
#include <vector>

#include <sched.h>
#include <sys/resource.h>

namespace {

QString label(const benchmark::State& state)
{
    return QStringLiteral("%1 px text%2")
        .arg(state.range(0))
        .arg(state.range(1) == 1 ? ", light on dark" : state.range(1) == 2 ? ", accented" : "");
}

// range(0): text size; range(1): 1 light text on a dark screen, 2 text in
// languages with accents.
void BM_Recognize_Pelloquin(benchmark::State& state)
{
    const WholeScreens::Screen screen =
        WholeScreens::textPage(int(state.range(0)), state.range(1) == 1, state.range(1) == 2);
    const QImage& image = screen.image;
    const QStringList& drawn = screen.drawn;
    TesseractTextRecognizer recognizer;
    // Loaded once per run of the program, ahead of the first recognition.
    RecognizerLog::loadAhead(recognizer);
    qsizetype lines = 0;
    QString text;
    for (auto _ : state) {
        const TextRecognitionResult result = recognizer.recognize(image);
        lines = result.lines.size();
        text.clear();
        for (const RecognizedLine& line : result.lines)
            text += line.text + u'\n';
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = double(lines);
    const TextPages::Tally words = TextPages::wordsFound(drawn, text);
    state.counters["wordsRight"] = words.right;
    state.counters["wordsDrawn"] = words.drawn;
    state.SetLabel(label(state).toStdString());
}


// range(0): text size; range(1): light on dark; range(2): OpenMP threads for
// the program (0 = its default).
void BM_Recognize_TesseractProgram(benchmark::State& state)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (program.isEmpty()) {
        state.SkipWithError("tesseract program not installed");
        return;
    }
    QTemporaryDir dir;
    // A file that names no resolution, as a capture names none: the program
    // reckons one from the text, as the recognizer's plain reading does.
    const QString file = dir.filePath(QStringLiteral("screen.ppm"));
    const WholeScreens::Screen screen = WholeScreens::textPage(int(state.range(0)), state.range(1));
    screen.image.save(file);
    const QStringList& drawn = screen.drawn;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (state.range(2) > 0)
        environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QString::number(state.range(2)));
    // With OMP_THREAD_LIMIT unset the program starts an OpenMP thread per core,
    // and on a loaded machine those threads spin against each other: one run
    // once took over fifteen minutes. Each run gets a time limit; a run past
    // it ends the case as skipped, and the repetitions after it skip at once.
    static QSet<QString> overran;
    const QString key = QStringLiteral("%1/%2/%3").arg(state.range(0)).arg(state.range(1)).arg(state.range(2));
    if (overran.contains(key)) {
        state.SkipWithError(qPrintable(QStringLiteral("skipped: an earlier run of this case took over %1 s")
                                           .arg(kProgramTimeLimitSeconds)));
        return;
    }
    QString text;
    double childCpu = 0;
    for (auto _ : state) {
        const double before = BenchSupport::childrenCpuSeconds();
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {file, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("eng")});
        if (!process.waitForFinished(kProgramTimeLimitSeconds * 1000)) {
            const bool started = process.state() != QProcess::NotRunning;
            process.kill();
            process.waitForFinished();
            if (!started) {
                state.SkipWithError("the tesseract program did not start");
                return;
            }
            overran.insert(key);
            state.SkipWithError(qPrintable(
                QStringLiteral("skipped: the tesseract program took over %1 s (OMP_THREAD_LIMIT %2), stopped")
                    .arg(kProgramTimeLimitSeconds)
                    .arg(state.range(2) ? QString::number(state.range(2)) : QStringLiteral("unset"))));
            return;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            state.SkipWithError(qPrintable(QStringLiteral("the tesseract program failed: %1")
                                               .arg(QString::fromLocal8Bit(process.readAllStandardError()).left(200))));
            return;
        }
        text = QString::fromUtf8(process.readAllStandardOutput());
        childCpu += BenchSupport::childrenCpuSeconds() - before;
    }
    // The program's own processor time per page, beside our process's.
    state.counters["programCpuMs"] = benchmark::Counter(childCpu * 1000, benchmark::Counter::kAvgIterations);
    const TextPages::Tally words = TextPages::wordsFound(drawn, text);
    state.counters["wordsRight"] = words.right;
    state.counters["wordsDrawn"] = words.drawn;
    state.SetLabel(QStringLiteral("%1, OMP_THREAD_LIMIT %2")
                       .arg(label(state))
                       .arg(state.range(2) ? QString::number(state.range(2)) : QStringLiteral("unset"))
                       .toStdString());
}


// The generated pages of text over ten grounds (plain, dark, coloured text,
// gradients, translucent cards over a texture and a photograph, a noisy dark
// ground, buttons, highlights) at 12 to 28 px: every page read once per
// iteration. Counters: the recall over all of them and per ground.
constexpr int groundPages = 12;

void countRecall(benchmark::State& state, const QList<TextPages::Page>& pages, const QStringList& texts)
{
    QMap<QString, TextPages::Tally> perGround;
    TextPages::Tally total;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QList<TextPages::Tally> bands = TextPages::perBand(pages[p], texts.value(p));
        for (qsizetype b = 0; b < bands.size(); ++b) {
            perGround[TextPages::name(pages[p].bands[b].ground)] += bands[b];
            total += bands[b];
        }
    }
    state.counters["recall"] = total.recall();
    for (auto it = perGround.cbegin(); it != perGround.cend(); ++it)
        state.counters[("recall " + it.key()).toStdString()] = it->recall();
}

void BM_RecognizeGrounds_Pelloquin(benchmark::State& state)
{
    const QList<TextPages::Page> pages = TextPages::varied(groundPages);
    TesseractTextRecognizer recognizer;
    RecognizerLog::loadAhead(recognizer);
    QStringList texts;
    double cpu = 0;
    for (auto _ : state) {
        const double before = BenchSupport::ownCpuSeconds();
        texts.clear();
        for (const TextPages::Page& page : pages) {
            QStringList lines;
            for (const RecognizedLine& line : recognizer.recognize(page.image).lines)
                lines << line.text;
            texts << lines.join(u'\n');
        }
        cpu += BenchSupport::ownCpuSeconds() - before;
    }
    // The work of every thread, beside the program's.
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
    countRecall(state, pages, texts);
    state.counters["pages"] = double(pages.size());
}

void BM_RecognizeGrounds_TesseractProgram(benchmark::State& state)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (program.isEmpty()) {
        state.SkipWithError("tesseract program not installed");
        return;
    }
    const QList<TextPages::Page> pages = TextPages::varied(groundPages);
    QTemporaryDir dir;
    QStringList files;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        files << dir.filePath(QStringLiteral("page-%1.ppm").arg(p));  // no resolution, as a capture
        pages[p].image.save(files.last());
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    QStringList texts;
    double childCpu = 0;
    for (auto _ : state) {
        const double before = BenchSupport::childrenCpuSeconds();
        texts.clear();
        for (const QString& file : std::as_const(files)) {
            QProcess process;
            process.setProcessEnvironment(environment);
            process.start(program, {file, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("eng")});
            if (!process.waitForFinished(kProgramTimeLimitSeconds * 1000)) {
                process.kill();
                process.waitForFinished();
                state.SkipWithError("the tesseract program took too long");
                return;
            }
            texts << QString::fromUtf8(process.readAllStandardOutput());
        }
        childCpu += BenchSupport::childrenCpuSeconds() - before;
    }
    state.counters["programCpu_ms"] = benchmark::Counter(childCpu * 1000, benchmark::Counter::kAvgIterations);
    countRecall(state, pages, texts);
    state.counters["pages"] = double(pages.size());
}


// The held-out pictures (tests/data/heldout): captures a browser engine
// rendered and dark terminals and editors, never used to tune the
// recognizer. Both readers get the same two processors, as on a two-core
// machine: our engines and the program's threads alike (a child process
// keeps its parent's processors).
constexpr int heldOutProcessors = 2;

const QList<HeldOutPictures::Picture>& heldOutPictures(QString* error)
{
    static QString loadError;
    static const QList<HeldOutPictures::Picture> pictures = HeldOutPictures::load(HeldOutPictures::folder(), &loadError);
    *error = loadError;
    return pictures;
}

// The held-out pictures and the tesseract program that reads them beside
// us; none, and `state` skipped with the reason, when either is missing.
struct HeldOutPeer {
    const QList<HeldOutPictures::Picture>* pictures = nullptr;
    QString program;
};

std::optional<HeldOutPeer> heldOutWithProgram(benchmark::State& state)
{
    QString error;
    const QList<HeldOutPictures::Picture>& pictures = heldOutPictures(&error);
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (!error.isEmpty() || program.isEmpty()) {
        state.SkipWithError(program.isEmpty() ? "tesseract program not installed" : qPrintable(error));
        return std::nullopt;
    }
    return HeldOutPeer{&pictures, program};
}

QString readingOf(const TextRecognitionResult& result)
{
    QStringList lines;
    for (const RecognizedLine& line : result.lines)
        lines << line.text;
    return lines.join(u'\n');
}

// Counters: the recall over every held-out picture and per ground.
void countHeldOutRecall(benchmark::State& state, const QList<HeldOutPictures::Picture>& pictures,
                        const QStringList& texts)
{
    QMap<QString, TextPages::Tally> perGround;
    TextPages::Tally total;
    for (qsizetype p = 0; p < pictures.size(); ++p) {
        const TextPages::Tally words = TextPages::wordsFound(pictures[p].shown, texts.value(p));
        perGround[pictures[p].ground] += words;
        total += words;
    }
    state.counters["recall"] = total.recall();
    for (auto it = perGround.cbegin(); it != perGround.cend(); ++it)
        state.counters[("recall " + it.key()).toStdString()] = it->recall();
    state.counters["pictures"] = double(pictures.size());
}

void BM_RecognizeHeldOut_Pelloquin(benchmark::State& state)
{
    QString error;
    const QList<HeldOutPictures::Picture>& pictures = heldOutPictures(&error);
    if (!error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    ConfinedProcessors two(heldOutProcessors);
    TesseractTextRecognizer recognizer;
    RecognizerLog::loadAhead(recognizer);
    QStringList texts;
    double cpu = 0;
    for (auto _ : state) {
        const double before = BenchSupport::ownCpuSeconds();
        texts.clear();
        for (const HeldOutPictures::Picture& picture : pictures)
            texts << readingOf(recognizer.recognize(picture.image));
        cpu += BenchSupport::ownCpuSeconds() - before;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
    // The words each picture gave, one line a picture, to set beside the
    // tesseract program's in the set's manifest.
    for (qsizetype p = 0; p < pictures.size(); ++p) {
        const TextPages::Tally words = TextPages::wordsFound(pictures[p].shown, texts.value(p));
        std::cerr << "  heldout Pelloquin " << pictures[p].name.toStdString() << ": " << words.right << " of "
                  << words.drawn << " words\n";
    }
    countHeldOutRecall(state, pictures, texts);
}

void BM_RecognizeHeldOut_TesseractProgram(benchmark::State& state)
{
    const std::optional<HeldOutPeer> peer = heldOutWithProgram(state);
    if (!peer)
        return;
    const QList<HeldOutPictures::Picture>& pictures = *peer->pictures;
    const QString& program = peer->program;
    ConfinedProcessors two(heldOutProcessors);
    QStringList texts;
    double cpu = 0;
    for (auto _ : state) {
        texts.clear();
        for (const HeldOutPictures::Picture& picture : pictures) {
            const ProgramRun run = runTesseractProgram(program, QDir(HeldOutPictures::folder()).filePath(picture.name));
            if (!run.error.isEmpty()) {
                state.SkipWithError(qPrintable(run.error));
                return;
            }
            texts << run.text;
            cpu += run.cpuMs;
        }
    }
    state.counters["programCpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    countHeldOutRecall(state, pictures, texts);
}

// Each held-out picture read alone, ours against the program's (held to one
// thread) on the same two processors, each the median of three runs: a user
// waits for one capture at a time. Counters: how many pictures take longer
// than the program, the worst and the median ratio of wall time and of
// processor time, over every picture and over the whole pages alone; the
// table per picture goes to the error stream.
void BM_HeldOutPictureTimes(benchmark::State& state)
{
    const std::optional<HeldOutPeer> peer = heldOutWithProgram(state);
    if (!peer)
        return;
    const QList<HeldOutPictures::Picture>& pictures = *peer->pictures;
    const QString& program = peer->program;
    ConfinedProcessors two(heldOutProcessors);
    TesseractTextRecognizer recognizer;
    RecognizerLog::loadAhead(recognizer);
    constexpr int runs = 3;
    std::vector<double> ratios, cpuRatios, pageRatios, pageCpuRatios;
    int slower = 0;
    for (auto _ : state) {
        ratios.clear();
        cpuRatios.clear();
        pageRatios.clear();
        pageCpuRatios.clear();
        slower = 0;
        for (const HeldOutPictures::Picture& picture : pictures) {
            std::vector<double> ours, theirs, ourCpu, theirCpu;
            for (int run = 0; run < runs; ++run) {
                QElapsedTimer clock;
                const double cpuBefore = BenchSupport::ownCpuSeconds();
                clock.start();
                benchmark::DoNotOptimize(recognizer.recognize(picture.image).lines.size());
                ours.push_back(double(clock.nsecsElapsed()) / 1e6);
                ourCpu.push_back((BenchSupport::ownCpuSeconds() - cpuBefore) * 1000);
                const ProgramRun peer = runTesseractProgram(program, QDir(HeldOutPictures::folder()).filePath(picture.name));
                if (!peer.error.isEmpty()) {
                    state.SkipWithError(qPrintable(peer.error));
                    return;
                }
                theirs.push_back(peer.wallMs);
                theirCpu.push_back(peer.cpuMs);
            }
            const double ratio = median(ours) / median(theirs);
            const double cpuRatio = median(ourCpu) / std::max(1.0, median(theirCpu));
            ratios.push_back(ratio);
            cpuRatios.push_back(cpuRatio);
            if (picture.capture == QStringLiteral("page")) {
                pageRatios.push_back(ratio);
                pageCpuRatios.push_back(cpuRatio);
            }
            slower += ratio > 1 ? 1 : 0;
            std::cerr << "  " << picture.name.toStdString() << " (" << picture.capture.toStdString() << "): "
                      << int(median(ours)) << " ms, " << int(median(ourCpu)) << " ms of processor; the tesseract program "
                      << int(median(theirs)) << " ms, " << int(median(theirCpu)) << " ms (" << ratio << "x, processor "
                      << cpuRatio << "x)\n";
        }
    }
    const auto worst = [](const std::vector<double>& values) {
        return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    };
    state.counters["slowerThanProgram"] = slower;
    state.counters["worstTimeRatio"] = worst(ratios);
    state.counters["medianTimeRatio"] = median(ratios);
    state.counters["medianCpuRatio"] = median(cpuRatios);
    state.counters["pageWorstTimeRatio"] = worst(pageRatios);
    state.counters["pageMedianTimeRatio"] = median(pageRatios);
    state.counters["pageMedianCpuRatio"] = median(pageCpuRatios);
    state.counters["pageWorstCpuRatio"] = worst(pageCpuRatios);
}

// The machine's other processors kept busy while a figure runs, as a user's
// often are (a build, a browser, a second recognition): one spinning shell
// pinned to each processor the figure's two are not. This process's own
// processors are left to whatever else the machine runs meanwhile.
class BusyOtherProcessors {
public:
    BusyOtherProcessors()
    {
        cpu_set_t own;
        CPU_ZERO(&own);
        sched_getaffinity(0, sizeof own, &own);
        const int processors = int(std::thread::hardware_concurrency());
        for (int cpu = 0; cpu < processors && cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &own))
                continue;
            auto spinner = std::make_unique<QProcess>();
            spinner->start(QStringLiteral("taskset"),
                           {QStringLiteral("-c"), QString::number(cpu), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                            QStringLiteral("while :; do :; done")});
            spinners_.push_back(std::move(spinner));
        }
    }
    ~BusyOtherProcessors()
    {
        for (auto& spinner : spinners_) {
            spinner->kill();
            spinner->waitForFinished();
        }
    }
    int count() const { return int(spinners_.size()); }

private:
    std::vector<std::unique_ptr<QProcess>> spinners_;
};

// Counters of the machine while a busy figure ran: the load average at its
// end and how many processors were kept busy.
void countBusyMachine(benchmark::State& state, const BusyOtherProcessors& busy)
{
    double load = 0;
    QFile file(QStringLiteral("/proc/loadavg"));
    if (file.open(QIODevice::ReadOnly))
        load = file.readAll().split(' ').value(0).toDouble();
    state.counters["load"] = load;
    state.counters["busyProcessors"] = busy.count();
}

// Every held-out whole screen (a web page, a terminal, an editor) read on
// two processors while the machine's other processors are kept busy, by us
// and by the tesseract program held to one thread on the same two, screen
// after screen, each ours first and then the program's, so that both meet
// the same spell of the machine: the figures at rest showed nothing of a
// busy machine, where four threads once cost twice the processor time of
// one. Counters: the sums over every screen, ours and the program's, and
// the median per screen of the ratios; the table per screen goes to the
// error stream.
void BM_BusyScreens(benchmark::State& state)
{
    const std::optional<HeldOutPeer> peer = heldOutWithProgram(state);
    if (!peer)
        return;
    ConfinedProcessors two(heldOutProcessors);
    TesseractTextRecognizer recognizer;
    RecognizerLog::loadAhead(recognizer);
    const BusyOtherProcessors busy;
    // The first reading loads the helpers' engines and the further models,
    // which the later ones find loaded: read once before the figures, as the
    // figures at rest take each screen's median of three readings.
    for (const HeldOutPictures::Picture& picture : *peer->pictures)
        if (picture.capture == QStringLiteral("page")) {
            benchmark::DoNotOptimize(recognizer.recognize(picture.image).lines.size());
            break;
        }
    double wall = 0, cpu = 0, programWall = 0, programCpu = 0;
    std::vector<double> ratios, cpuRatios;
    for (auto _ : state) {
        for (const HeldOutPictures::Picture& picture : *peer->pictures) {
            if (picture.capture != QStringLiteral("page"))
                continue;
            QElapsedTimer clock;
            const double cpuBefore = BenchSupport::ownCpuSeconds();
            clock.start();
            benchmark::DoNotOptimize(recognizer.recognize(picture.image).lines.size());
            const double ours = double(clock.nsecsElapsed()) / 1e6;
            const double ourCpu = (BenchSupport::ownCpuSeconds() - cpuBefore) * 1000;
            const ProgramRun run = runTesseractProgram(peer->program, QDir(HeldOutPictures::folder()).filePath(picture.name));
            if (!run.error.isEmpty()) {
                state.SkipWithError(qPrintable(run.error));
                return;
            }
            wall += ours;
            cpu += ourCpu;
            programWall += run.wallMs;
            programCpu += run.cpuMs;
            ratios.push_back(ours / std::max(1.0, run.wallMs));
            cpuRatios.push_back(ourCpu / std::max(1.0, run.cpuMs));
            std::cerr << "  busy " << picture.name.toStdString() << ": " << int(ours) << " ms, " << int(ourCpu)
                      << " ms of processor; the tesseract program " << int(run.wallMs) << " ms, " << int(run.cpuMs)
                      << " ms (" << ratios.back() << "x, processor " << cpuRatios.back() << "x)\n";
        }
    }
    state.counters["wall_ms"] = benchmark::Counter(wall, benchmark::Counter::kAvgIterations);
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["programWall_ms"] = benchmark::Counter(programWall, benchmark::Counter::kAvgIterations);
    state.counters["programCpu_ms"] = benchmark::Counter(programCpu, benchmark::Counter::kAvgIterations);
    state.counters["medianTimeRatio"] = median(ratios);
    state.counters["medianCpuRatio"] = median(cpuRatios);
    countBusyMachine(state, busy);
}

// The resident memory of this process (VmRSS), in MB.
double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// Memory at rest with the engines loaded, against memory after many
// recognitions (every held-out picture, five times over): what reading text
// leaves behind. It runs first, before the other figures have grown the heap.
void BM_RecognitionMemory(benchmark::State& state)
{
    constexpr int rounds = 5;
    QString error;
    const QList<HeldOutPictures::Picture>& pictures = heldOutPictures(&error);
    if (!error.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    ConfinedProcessors two(heldOutProcessors);
    TesseractTextRecognizer recognizer;
    RecognizerLog::loadAhead(recognizer);
    const double idle = residentMegabytes();
    double after = idle;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round)
            for (const HeldOutPictures::Picture& picture : pictures)
                benchmark::DoNotOptimize(recognizer.recognize(picture.image).lines.size());
        after = residentMegabytes();
    }
    // The engines are renewed after a quiet spell; what a user's session
    // keeps is the figure once that is done.
    const RecognizerLog log;
    log.waitFor(QStringLiteral("renewed after a recognition"), TesseractTextRecognizer::renewalQuiet * 10);
    const QList<int> engines = log.engines(3);
    for (qsizetype i = 0; i < engines.size(); ++i)
        std::cerr << "engines of model " << i << ": " << engines[i] << "\n";
    state.counters["idleRss_MB"] = idle;
    state.counters["afterRss_MB"] = after;
    state.counters["afterQuietRss_MB"] = residentMegabytes();
    state.counters["recognitions"] = double(rounds * pictures.size());
}

// Writes the tuning pages the recognizer's clean-up was fitted on as PNG
// files with their words beside them (NAME.txt), for tests/data/heldout/make
// to have the tesseract program read.
int saveTuningPages(const QString& folder)
{
    QDir().mkpath(folder);
    const auto save = [&folder](const QList<TextPages::Page>& pages, const QString& kind) {
        for (qsizetype p = 0; p < pages.size(); ++p) {
            const QString stem = QDir(folder).filePath(QStringLiteral("%1-%2").arg(kind).arg(p, 2, 10, QChar(u'0')));
            QStringList lines;
            for (const TextPages::Band& band : pages[p].bands)
                lines << band.lines;
            QFile words(stem + QStringLiteral(".txt"));
            if (!pages[p].image.save(stem + QStringLiteral(".png")) || !words.open(QIODevice::WriteOnly)
                || words.write((lines.join(u'\n') + u'\n').toUtf8()) < 0)
                return false;
        }
        return true;
    };
    if (!save(TextPages::varied(groundPages), QStringLiteral("varied"))
        || !save(TextPages::accented(groundPages), QStringLiteral("accented"))) {
        std::cerr << "cannot write the tuning pages into " << folder.toStdString() << "\n";
        return 1;
    }
    return 0;
}

// The second held-out set (tests/data/heldout2): windows of real programs on
// an X server (file managers' detailed lists, spreadsheets, settings dialogs,
// a mail client's list, a chat channel), each at 1x and 2x, made apart from
// the first set by scripts/make-heldout-screens. It is read only to be
// reported beside the tesseract program (one thread, the same two
// processors), never to tune the recognizer. Counters: the recall over every
// picture and per kind of program; the words each picture gave go to the
// error stream, one line a picture.
const QList<HeldOutPictures::Picture>& secondHeldOutPictures(QString* error)
{
    static QString loadError;
    static const QList<HeldOutPictures::Picture> pictures =
        HeldOutPictures::load(TestEnvironment::sourceDir() + QStringLiteral("/tests/data/heldout2"), &loadError);
    *error = loadError;
    return pictures;
}

void BM_RecognizeHeldOut2(benchmark::State& state, bool program)
{
    QString error;
    const QList<HeldOutPictures::Picture>& pictures = secondHeldOutPictures(&error);
    const QString programPath = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (!error.isEmpty() || (program && programPath.isEmpty())) {
        state.SkipWithError(error.isEmpty() ? "skipped: tesseract program not installed" : qPrintable(error));
        return;
    }
    ConfinedProcessors two(heldOutProcessors);
    std::optional<TesseractTextRecognizer> recognizer;
    if (!program) {
        recognizer.emplace();
        RecognizerLog::loadAhead(*recognizer);
    }
    const QString folder = TestEnvironment::sourceDir() + QStringLiteral("/tests/data/heldout2");
    QStringList texts;
    for (auto _ : state) {
        texts.clear();
        for (const HeldOutPictures::Picture& picture : pictures) {
            if (!program) {
                texts << readingOf(recognizer->recognize(picture.image));
                continue;
            }
            const ProgramRun run = runTesseractProgram(programPath, QDir(folder).filePath(picture.name));
            if (!run.error.isEmpty()) {
                state.SkipWithError(qPrintable(run.error));
                return;
            }
            texts << run.text;
        }
    }
    for (qsizetype p = 0; p < pictures.size(); ++p) {
        const TextPages::Tally words = TextPages::wordsFound(pictures[p].shown, texts.value(p));
        std::cerr << "  heldout2 " << (program ? "tesseract program " : "Pelloquin ") << pictures[p].name.toStdString()
                  << ": " << words.right << " of " << words.drawn << " words\n";
    }
    countHeldOutRecall(state, pictures, texts);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith("--save-tuning-pages="))
            return saveTuningPages(QString::fromLocal8Bit(argv[i] + std::strlen("--save-tuning-pages=")));
    benchmark::Initialize(&argc, argv);
    // First, before the other figures have grown this process's heap.
    benchmark::RegisterBenchmark("BM_RecognitionMemory", BM_RecognitionMemory)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // Three runs of one recognition each: the median with the fastest and slowest.
    BenchSupport::sampled(benchmark::RegisterBenchmark("BM_Recognize_Pelloquin", BM_Recognize_Pelloquin), 3, true)
        ->Args({14, 0})
        ->Args({10, 0})
        ->Args({14, 1})
        ->Args({14, 2})
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()  // the work of every thread, beside the wall-clock time
        ->UseRealTime();
    BenchSupport::sampled(benchmark::RegisterBenchmark("BM_Recognize_TesseractProgram", BM_Recognize_TesseractProgram), 3, true)
        ->Args({14, 0, 0})
        ->Args({14, 0, 1})
        ->Args({10, 0, 1})
        ->Args({14, 1, 1})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    BenchSupport::sampled(benchmark::RegisterBenchmark("BM_RecognizeGrounds_Pelloquin", BM_RecognizeGrounds_Pelloquin), 3, true)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
    BenchSupport::sampled(benchmark::RegisterBenchmark("BM_RecognizeGrounds_TesseractProgram",
                                                       BM_RecognizeGrounds_TesseractProgram),
                          1, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    BenchSupport::sampled(benchmark::RegisterBenchmark("BM_RecognizeHeldOut_Pelloquin", BM_RecognizeHeldOut_Pelloquin),
                          3, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    BenchSupport::sampled(benchmark::RegisterBenchmark("BM_RecognizeHeldOut_TesseractProgram",
                                                       BM_RecognizeHeldOut_TesseractProgram),
                          3, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_HeldOutPictureTimes", BM_HeldOutPictureTimes)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_BusyScreens", BM_BusyScreens)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_RecognizeHeldOut2_Pelloquin", BM_RecognizeHeldOut2, false)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_RecognizeHeldOut2_TesseractProgram", BM_RecognizeHeldOut2, true)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
