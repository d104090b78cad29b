// Figures of the real program as a user meets them, measured from outside:
// this starts the built program with a fresh profile on the X server it runs
// on, presses its hotkeys and drags through XTest, hands it links through a
// second start, and watches its windows at the X server (XServerWatch: each
// window's map, and the first drawing into it after the map), its cache
// folder and /proc. scripts/bench runs it once per screen size on a desktop
// of its own, with a photo-like wallpaper (a flat screen makes every image
// cheap to encode). Without an X display it measures nothing.
//
// A time starts when the key or button is sent to the X server (or a second
// start is started) and ends when the window's map or first paint reaches
// this process: the figures include both trips through the local socket.
// Under a compositor a window's paint reaches the screen only in the
// compositor's next frame over it: the pin is timed to that frame.
#include "BenchSupport.h"
#include "Platform/FreeProcessors.h"
#include "Platform/MemoryPolicy.h"
#include "Platform/TesseractTextRecognizer.h"
#include "Utilities/TextRegion.h"
#include "XServerWatch.h"
#include "support/FixedFreeProcessors.h"
#include "support/RecognizerLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double secondsBetween(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

QByteArray run(const QString& program, const QStringList& arguments, bool* ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(10000);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

XServerWatch& xServer()
{
    static XServerWatch watch;
    return watch;
}

// The clear margin a pinned capture draws its shadow in under a compositor.
constexpr int kShadowMargin = 20;

// X keysyms of the keys the figures press.
constexpr xcb_keysym_t kSuper = 0xffeb, kShift = 0xffe1, kControl = 0xffe3, kEscape = 0xff1b, kReturn = 0xff0d,
                       kA = 'a', kN = 'n', kT = 't', kW = 'w', kZ = 'z';

bool isPanel(const XServerWatch::Window& window)
{
    return window.name == QStringLiteral("Pelloquin selection");
}

// A pinned capture: a large window of the program's own that is not a
// panel. Only the bench's 1920×1080 regions make windows this large; the
// size label and toasts are small. (The window manager's frame around it
// has no class.)
bool isPinned(const XServerWatch::Window& window)
{
    return window.instance == QStringLiteral("pelloquin") && !isPanel(window) && window.frame.width() >= 400
        && window.frame.height() >= 300;
}

// Polls until `condition` holds; the seconds from `start` to the poll that saw
// it, or nothing after `timeout`.
std::optional<double> secondsUntil(Clock::time_point start, const std::function<bool()>& condition,
                                   std::chrono::milliseconds timeout = 15s)
{
    while (Clock::now() - start < timeout) {
        if (condition())
            return secondsSince(start);
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 15s)
{
    return secondsUntil(Clock::now(), condition, timeout).has_value();
}

// How long after `start` a window came: its map, its first paint and the
// screen showing it (under a compositor, the compositor's first frame over
// it after that paint; without one, the paint).
struct Shown {
    double mappedSeconds = 0;
    double paintedSeconds = 0;
    double shownSeconds = 0;
};

std::optional<Shown> shownAfter(Clock::time_point start, bool (*matches)(const XServerWatch::Window&),
                                const std::function<void()>& tick = {})
{
    const auto window = xServer().waitForWindow(start, matches, 15s, tick);
    if (!window)
        return std::nullopt;
    const double painted = secondsBetween(start, *window->paintedAt);
    return Shown{secondsBetween(start, window->mappedAt), painted,
                 window->shownAt ? secondsBetween(start, *window->shownAt) : painted};
}

QSize screenSize()
{
    const QByteArray out = run(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")});
    const QList<QByteArray> parts = out.trimmed().split(' ');
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

// The pelloquin binary beside this build's bench folder.
QString binary()
{
    const QString fromEnvironment = qEnvironmentVariable("PELLOQUIN_BINARY");
    return fromEnvironment.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../src/pelloquin")
                                     : fromEnvironment;
}

// One running program with a profile of its own that has finished the first
// run, so it starts straight into the tray.
class Program {
public:
    Program()
    {
        environment_ = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            const QString path = home_.path() + QLatin1Char('/') + QLatin1String(name);
            QDir().mkpath(path);
            environment_.insert(QLatin1String(name), path);
        }
        const QString runtime = home_.path() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment_.remove(QStringLiteral("QT_QPA_PLATFORM"));

        const QString preferences = path("XDG_CONFIG_HOME", QStringLiteral("MorrowFell/Pelloquin"));
        QDir().mkpath(preferences);
        QFile file(preferences + QStringLiteral("/preferences.json"));
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(QJsonObject{{QStringLiteral("hasSeenWelcomeFlow"), true},
                                                 {QStringLiteral("hasCompletedOnboarding"), true}})
                           .toJson());
    }

    ~Program() { stop(); }

    // Starts the program (again, after stop(): the profile and its cache stay)
    // and waits until it holds its hotkeys.
    bool start()
    {
        const QString ready = QStringLiteral("All hotkeys registered successfully");
        const qsizetype before = log().count(ready);
        process_.setProcessEnvironment(environment_);
        process_.setProgram(binary());
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(home_.path() + QStringLiteral("/stderr.txt"));
        process_.start();
        return process_.waitForStarted() && waitUntil([&] {
                   return log().count(ready) > before || process_.state() == QProcess::NotRunning;
               }) && process_.state() == QProcess::Running;
    }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    qint64 pid() const { return process_.processId(); }

    QString log() const
    {
        QFile file(path("XDG_STATE_HOME", QStringLiteral("MorrowFell/Pelloquin/Logs/pelloquin.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Name and modification time of every cached record: a close shows as a
    // new name, a capture closed again as a newer time.
    QMap<QString, qint64> cachedRecords() const
    {
        QMap<QString, qint64> records;
        const QDir folder(path("XDG_DATA_HOME", QStringLiteral("Pelloquin/Cache")));
        for (const QFileInfo& info : folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files))
            records.insert(info.fileName(), info.lastModified().toMSecsSinceEpoch() * 1000000 + info.size());
        return records;
    }

    // Starts a second start with `arguments`; `withDisplay` false leaves
    // DISPLAY out, so it only loads and exits.
    std::unique_ptr<QProcess> startSecond(const QStringList& arguments, bool withDisplay = true) const
    {
        auto second = std::make_unique<QProcess>();
        QProcessEnvironment environment = environment_;
        if (!withDisplay)
            environment.remove(QStringLiteral("DISPLAY"));
        second->setProcessEnvironment(environment);
        second->setStandardOutputFile(QProcess::nullDevice());
        second->setStandardErrorFile(QProcess::nullDevice());
        second->start(binary(), arguments);
        return second;
    }

private:
    QString path(const char* variable, const QString& relative) const
    {
        return environment_.value(QLatin1String(variable)) + QLatin1Char('/') + relative;
    }

    QTemporaryDir home_{QDir::tempPath() + QStringLiteral("/pelloquin-desktop-bench-XXXXXX")};
    QProcessEnvironment environment_;
    QProcess process_;
};

std::unique_ptr<Program> sharedProgram;

// The program that every figure but the memory one is measured on.
Program& program()
{
    if (!sharedProgram)
        sharedProgram = std::make_unique<Program>();
    return *sharedProgram;
}

// Escape reaches the selection once its panel holds the keyboard, which can
// take a moment after it shows: press again while the panels stay.
bool cancelSelection()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        xServer().pressKeys({kEscape});
        if (xServer().waitUntil(
                [](const auto& windows) {
                    for (const auto& [id, window] : windows)
                        if (window.viewable && isPanel(window))
                            return false;
                    return true;
                },
                300ms))
            return true;
    }
    return false;
}

// The hotkey's time and the panels' map and paint after it.
std::optional<Shown> startSelection()
{
    return shownAfter(xServer().pressKeys({kSuper, kN}), isPanel);
}

// A 1920×1080 region (cut to the screen) from the upper left of the screen.
QRect captureRegion()
{
    const QSize screen = screenSize();
    const QPoint origin = screen.width() > 1920 ? QPoint(200, 150) : QPoint(0, 0);
    return QRect(origin, QSize(1920, 1080)).intersected(QRect(QPoint(0, 0), screen - QSize(1, 1)));
}

// How long the pointer rests on the far corner before the release: 80 ms,
// as the journeys' drags rest; PELLOQUIN_BENCH_REST_MS sets another (0: none).
std::chrono::milliseconds restBeforeRelease()
{
    bool given = false;
    const int ms = qEnvironmentVariableIntValue("PELLOQUIN_BENCH_REST_MS", &given);
    return std::chrono::milliseconds(given ? std::max(0, ms) : 80);
}

// Presses and drags over `region` with the panels up, short of the release,
// as a hand does: a mouse reports its moves some 8 ms apart, and the pointer
// comes to rest on the far corner before the button goes up. A release sent
// in the same instant as the press and every move timed the program's
// drawing of the whole drag (the outline, the size label's first showing,
// the compositor's frames of them) as part of the mouse-up. Under a
// compositor a release sooner than the rest still waits for the compositor
// to finish drawing the drag (PELLOQUIN_BENCH_REST_MS=0 shows how long).
void dragAcross(const QRect& region)
{
    xServer().moveMouse(region.topLeft());
    xServer().pressButton(1);
    constexpr int steps = 60;  // half a second of moves
    for (int step = 1; step <= steps; ++step) {
        std::this_thread::sleep_for(8ms);
        xServer().moveMouse(region.topLeft() + QPoint(region.width() * step / steps, region.height() * step / steps));
    }
    xServer().waitUntil([](const auto&) { return false; }, restBeforeRelease());
}

// Why the last pinCapture() failed.
const char* pinFailure = "";

// Pins one capture of captureRegion(); the time from mouse-up to the new
// pinned window mapped and painted.
std::optional<Shown> pinCapture()
{
    pinFailure = "no selection panels after the hotkey";
    if (!startSelection())
        return std::nullopt;
    pinFailure = "no pinned window after the mouse-up";
    dragAcross(captureRegion());
    return shownAfter(xServer().releaseButton(1), isPinned);
}

// Closes the current capture by hotkey; the seconds until its record is on disk.
std::optional<double> closeCurrent()
{
    const auto before = program().cachedRecords();
    const auto start = xServer().pressKeys({kSuper, kW});
    return secondsUntil(start, [&before] { return program().cachedRecords() != before; });
}

// Skips the figure, and leaves the end of the program's log on stderr so
// the failure can be read.
void fail(benchmark::State& state, const char* what, const Program* which = nullptr)
{
    state.SkipWithError(what);
    const QString log = (which ? which : &program())->log();
    std::fprintf(stderr, "%s; the program's log ends:\n%s\n", what, qPrintable(log.right(3000)));
}

// The other figure of the run (map when the time is the paint, and the other
// way round) as a counter; each run is one iteration, so one sample of it.
void addCounter(benchmark::State& state, const char* name, double totalSeconds)
{
    state.counters[name] = benchmark::Counter(totalSeconds * 1000, benchmark::Counter::kAvgIterations);
}

void BM_HotkeyToSelectionPanels(benchmark::State& state)
{
    double mapped = 0;
    for (auto _ : state) {
        const auto shown = startSelection();
        if (!shown)
            return fail(state, "no selection panels after the hotkey");
        state.SetIterationTime(shown->paintedSeconds);
        mapped += shown->mappedSeconds;
        if (!cancelSelection())
            return fail(state, "the selection did not end on Escape");
    }
    addCounter(state, "mapped_ms", mapped);
}

// A link handed to a second start: the time until the running instance has
// painted its panels, and as counters the second start's own run time and,
// beside it, the run time of a start that only loads the program and exits at
// once (no display), which is the least any second start costs.
void BM_LinkToSelectionPanels(benchmark::State& state)
{
    double exitSeconds = 0;
    double bareSeconds = 0;
    double mapped = 0;
    for (auto _ : state) {
        const auto bareStart = Clock::now();
        auto bare = program().startSecond({QStringLiteral("pelloquin://capture")}, false);
        if (!bare->waitForFinished(10000))
            return fail(state, "a start without a display did not end");
        bareSeconds += secondsSince(bareStart);

        const auto start = Clock::now();
        auto second = program().startSecond({QStringLiteral("pelloquin://capture")});
        std::optional<double> exited;
        const auto shown = shownAfter(start, isPanel, [&] {
            if (!exited && second->waitForFinished(0))
                exited = secondsSince(start);
        });
        if (!shown)
            return fail(state, "no selection panels after the link");
        if (!exited) {
            if (!second->waitForFinished(10000))
                return fail(state, "the second start did not end");
            exited = secondsSince(start);
        }
        if (second->exitCode() != 0)
            return fail(state, "the second start failed");
        state.SetIterationTime(shown->paintedSeconds);
        mapped += shown->mappedSeconds;
        exitSeconds += *exited;
        if (!cancelSelection())
            return fail(state, "the selection did not end on Escape");
    }
    addCounter(state, "mapped_ms", mapped);
    state.counters["secondStartRunTime_ms"] = benchmark::Counter(exitSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["loadOnlyRunTime_ms"] = benchmark::Counter(bareSeconds * 1000, benchmark::Counter::kAvgIterations);
}

// Under a compositor the time runs to the compositor's frame that shows the
// capture (what the user waits for); its paint into its window is a counter.
void BM_MouseUpToPinnedWindow(benchmark::State& state)
{
    double mapped = 0;
    double painted = 0;
    for (auto _ : state) {
        const auto shown = pinCapture();
        if (!shown)
            return fail(state, pinFailure);
        state.SetIterationTime(shown->shownSeconds);
        mapped += shown->mappedSeconds;
        painted += shown->paintedSeconds;
        state.PauseTiming();
        if (!closeCurrent())
            return fail(state, "the capture was not cached on close");
        state.ResumeTiming();
    }
    addCounter(state, "mapped_ms", mapped);
    if (xServer().compositing())
        addCounter(state, "painted_ms", painted);
    const QRect region = captureRegion();
    state.SetLabel(QStringLiteral("%1x%2 region").arg(region.width()).arg(region.height()).toStdString());
}

// The program started afresh and left at rest for a moment, as a user's
// program is between its start and the first hotkey.
bool restartAndRest()
{
    program().stop();
    if (!program().start())
        return false;
    xServer().waitUntil([](const auto&) { return false; }, 2s);
    return true;
}

// The first selection after a start, beside the later ones
// (BM_HotkeyToSelectionPanels): whatever the first selection needs the
// program prepares while it rests after its start.
void BM_FirstSelectionAfterStart(benchmark::State& state)
{
    double mapped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!restartAndRest())
            return fail(state, "the program did not start again");
        state.ResumeTiming();
        const auto shown = startSelection();
        if (!shown)
            return fail(state, "no selection panels after the hotkey");
        state.SetIterationTime(shown->paintedSeconds);
        mapped += shown->mappedSeconds;
        if (!cancelSelection())
            return fail(state, "the selection did not end on Escape");
    }
    addCounter(state, "mapped_ms", mapped);
}

// The first pin after a start, beside the later ones (BM_MouseUpToPinnedWindow).
void BM_FirstPinAfterStart(benchmark::State& state)
{
    double mapped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!restartAndRest())
            return fail(state, "the program did not start again");
        state.ResumeTiming();
        const auto shown = pinCapture();
        if (!shown)
            return fail(state, pinFailure);
        state.SetIterationTime(shown->shownSeconds);
        mapped += shown->mappedSeconds;
        state.PauseTiming();
        if (!closeCurrent())
            return fail(state, "the capture was not cached on close");
        state.ResumeTiming();
    }
    addCounter(state, "mapped_ms", mapped);
}

bool isPlain(const XServerWatch::Window& window)
{
    return window.instance == QStringLiteral("plain");
}

// Beside the pin under a compositor: a plain window of our own with an
// alpha channel and the pin's size and margin, mapped under the same window
// manager and compositor, its content put in at its first expose as the
// program does; from its map request to the compositor's frame showing it.
// What the X server and the compositor take of the pin's time whatever the
// program does. The same for an opaque window of the capture's size (no
// margin, so no shadow), to show what the alpha channel costs them.
void plainWindowShown(benchmark::State& state, bool alpha)
{
    double mapped = 0;
    double painted = 0;
    const QRect region = captureRegion();
    for (auto _ : state) {
        const auto shown = shownAfter(xServer().mapPlainWindow(region.size(), kShadowMargin, alpha), isPlain);
        xServer().destroyPlainWindow();
        if (!shown)
            return fail(state, "the plain window was not shown");
        state.SetIterationTime(shown->shownSeconds);
        mapped += shown->mappedSeconds;
        painted += shown->paintedSeconds;
        state.PauseTiming();
        xServer().waitUntil(
            [](const auto& windows) {
                for (const auto& [id, window] : windows)
                    if (window.viewable && isPlain(window))
                        return false;
                return true;
            },
            5s);
        state.ResumeTiming();
    }
    addCounter(state, "mapped_ms", mapped);
    addCounter(state, "painted_ms", painted);
    const QString size = QStringLiteral("%1x%2").arg(region.width()).arg(region.height());
    state.SetLabel((alpha ? size + QStringLiteral(" and a %1 px margin").arg(kShadowMargin) : size + QStringLiteral(", opaque"))
                       .toStdString());
}

void BM_PlainAlphaWindowShown(benchmark::State& state)
{
    plainWindowShown(state, true);
}

void BM_PlainOpaqueWindowShown(benchmark::State& state)
{
    plainWindowShown(state, false);
}

void BM_CloseToCachedOnDisk(benchmark::State& state)
{
    for (auto _ : state) {
        if (!pinCapture())
            return fail(state, pinFailure);
        const auto seconds = closeCurrent();
        if (!seconds)
            return fail(state, "the capture was not cached on close");
        state.SetIterationTime(*seconds);
    }
}

// A restore is timed until its pixels are on the screen: a window mapped
// blank and painted a quarter of a second later looked no quicker to a user
// than one mapped then. The map alone is a counter beside it.
void BM_RestoreLastClosed(benchmark::State& state)
{
    double mapped = 0;
    for (auto _ : state) {
        if (!pinCapture())
            return fail(state, pinFailure);
        if (!closeCurrent())
            return fail(state, "the capture was not cached on close");
        const auto shown = shownAfter(xServer().pressKeys({kSuper, kZ}), isPinned);
        if (!shown)
            return fail(state, "the last closed capture did not come back");
        state.SetIterationTime(shown->paintedSeconds);
        mapped += shown->mappedSeconds;
        if (!closeCurrent())
            return fail(state, "the restored capture was not cached on close");
    }
    addCounter(state, "mapped_ms", mapped);
}

// After a restart: the capture closed last in the run before comes back from
// the cache on disk (its record opened, its image decoded). The restore is
// asked for as a user would, a moment after the start: once the program has
// said that it read the newest image ahead, or after three seconds when it
// says nothing of the kind.
void BM_RestoreAfterRestart(benchmark::State& state)
{
    const QString readAhead = QStringLiteral("Read ahead cached capture");
    double mapped = 0;
    for (auto _ : state) {
        if (!pinCapture())
            return fail(state, pinFailure);
        if (!closeCurrent())
            return fail(state, "the capture was not cached on close");
        const qsizetype readBefore = program().log().count(readAhead);
        program().stop();
        if (!program().start())
            return fail(state, "the program did not start again");
        waitUntil([&] { return program().log().count(readAhead) > readBefore; }, 3s);
        const auto shown = shownAfter(xServer().pressKeys({kSuper, kZ}), isPinned);
        if (!shown)
            return fail(state, "the capture closed before the restart did not come back");
        state.SetIterationTime(shown->paintedSeconds);
        mapped += shown->mappedSeconds;
        if (!closeCurrent())
            return fail(state, "the restored capture was not cached on close");
    }
    addCounter(state, "mapped_ms", mapped);
}

struct Memory {
    double rssMB = 0;
    double pssMB = 0;
    // The process's own share: its heap and the shared memory it holds
    // (window buffers), without the pages of libraries and fonts, whose share
    // moves as other programs on the machine start and end.
    double ownPssMB = 0;
};

Memory memoryOf(qint64 pid)
{
    Memory memory;
    const auto kilobytes = [](const QString& text, const QString& field) {
        const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB").arg(field), QRegularExpression::MultilineOption);
        return line.match(text).captured(1).toDouble();
    };
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        memory.rssMB = kilobytes(QString::fromLatin1(status.readAll()), QStringLiteral("VmRSS")) / 1024;
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (rollup.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLatin1(rollup.readAll());
        memory.pssMB = kilobytes(text, QStringLiteral("Pss")) / 1024;
        memory.ownPssMB = (kilobytes(text, QStringLiteral("Pss_Anon")) + kilobytes(text, QStringLiteral("Pss_Shmem"))) / 1024;
    }
    return memory;
}

// The program's memory once it has settled: two readings 300 ms apart within 1%.
Memory settledMemory(qint64 pid)
{
    Memory last = memoryOf(pid);
    for (int attempt = 0; attempt < 30; ++attempt) {
        std::this_thread::sleep_for(300ms);
        const Memory now = memoryOf(pid);
        const bool settled = std::abs(now.rssMB - last.rssMB) <= 0.01 * last.rssMB;
        last = now;
        if (settled)
            break;
    }
    return last;
}

// Processor time the process has used so far, user and system, in seconds.
double cpuSecondsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 here.
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The processor time a start costs: what the process has used once it has
// gone idle (under 10 ms in half a second), work it does in the background
// after it is ready included.
double startCpuSeconds(qint64 pid)
{
    double last = cpuSecondsOf(pid);
    for (int attempt = 0; attempt < 60; ++attempt) {
        std::this_thread::sleep_for(500ms);
        const double now = cpuSecondsOf(pid);
        const bool idle = now - last < 0.01;
        last = now;
        if (idle)
            break;
    }
    return last;
}

// The X server of this display: the process that listens on its socket
// (Xvfb started with -displayfd writes no lock file).
qint64 xServerPid()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    const qsizetype colon = display.indexOf(u':');
    if (colon < 0)
        return 0;
    const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display.mid(colon + 1).section(u'.', 0, 0);
    QFile unix(QStringLiteral("/proc/net/unix"));
    if (!unix.open(QIODevice::ReadOnly))
        return 0;
    QString inode;
    for (const QByteArray& line : unix.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 8 && QString::fromLatin1(fields.last()) == socket)
            inode = QString::fromLatin1(fields[6]);
    }
    if (inode.isEmpty())
        return 0;
    const QString target = QStringLiteral("socket:[%1]").arg(inode);
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (!pid.toLongLong())
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith('X'))
            continue;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
            if (fd.symLinkTarget().endsWith(target) || QFile::symLinkTarget(fd.filePath()) == target)
                return pid.toLongLong();
    }
    return 0;
}

// The wallpaper is the root window's background, which the X server paints
// itself wherever a window goes away: a photo-like one, so a flat screen does
// not make every image cheap to encode.
QImage photoWallpaper()
{
    const QSize screen = screenSize();
    return BenchSupport::photoLikeImage(screen.width(), screen.height());
}

bool setWallpaper(const QImage& image)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("wallpaper.png"));
    if (!image.save(file))
        return false;
    // ImageMagick's display sets it and exits, with status 1 even then.
    QProcess display;
    display.start(QStringLiteral("display"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    return display.waitForFinished(20000) && display.exitStatus() == QProcess::NormalExit;
}

// Processor time of each thread of the process so far, in seconds, by
// thread id.
std::map<qint64, double> threadCpuSecondsOf(qint64 pid)
{
    std::map<qint64, double> threads;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid) + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() >= 13)
            threads[tid.toLongLong()] = (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    return threads;
}

// What another program pastes from the clipboard now (xclip, as a user's
// paste asks the owner for text).
QString clipboardText()
{
    return QString::fromUtf8(run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                          QStringLiteral("clipboard")}));
}

// Hands the clipboard to xclip holding `text`, so the next copy shows as a change.
void setClipboardText(const QString& text)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")});
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    xclip.waitForFinished(5000);
}

// How many threads the program's latest recognition read on (its log's
// last word on it), 0 if it told none.
int programReadingThreads()
{
    static const QRegularExpression told(QStringLiteral("Reading text on (\\d+) thread"));
    int threads = 0;
    for (auto match = told.globalMatch(program().log()); match.hasNext();)
        threads = match.next().captured(1).toInt();
    return threads;
}

// Whether the selection view has marked the recognised lines in `area` of
// the screen: the capture dimmed under the view (its blank page darker than
// the light frames) and the frames of the lines drawn, light over the dimmed
// page. `blank` is a spot without text.
bool linesMarked(const QRect& area, QPoint blank)
{
    const QImage dim = xServer().grab(QRect(blank, QSize(1, 1)));
    if (dim.isNull() || qGray(dim.pixel(0, 0)) >= 200)
        return false;
    const QImage patch = xServer().grab(area);
    int light = 0;
    for (int y = 0; y < patch.height(); ++y)
        for (int x = 0; x < patch.width(); ++x)
            light += qGray(patch.pixel(x, y)) > 200;
    return light > 100;
}

// The road a user takes to the text of a pinned capture: the 1920x1080 page
// of 14 px English text that the recognition benches read is the screen,
// a capture of it is pinned (on a 1920x1080 screen the whole screen, with
// the program's own window and the desktop's tray over the page, as a user's
// whole screen has them; on a larger one the page alone), and once the program is quiet again (its
// engines loaded ahead after the pin) the user presses the hotkey for text
// selection, waits for the lines to be marked, presses Select All and
// Return, and pastes. Timed from the hotkey to the text on the clipboard,
// with the program's processor time over the same spell (every thread; the
// GUI thread's share apart, and that of threads that began and ended within
// the spell, which no snapshot of the threads shows). Beside it, in the same run, recognize() of the
// recognizer the program uses on the same pixels, grabbed from the screen,
// by a fresh recognizer loaded ahead as the program's engines are at the
// hotkey, on as many threads as the program's recognition read on (its log
// tells): the road's time less recognize()'s is the road's own work (the
// selection view and its paints, the hops to the thread pool and back, the
// keys, the copy and the paste). The screen is grabbed while the frames are
// awaited, a small patch every few milliseconds; Select All is pressed as
// soon as they show, without a user's pause.
void BM_HotkeyToCopiedText(benchmark::State& state)
{
    const QRect region = captureRegion();
    const QImage page = BenchSupport::englishPage().copy(QRect(QPoint(0, 0), region.size()));
    QImage wallpaper = photoWallpaper();
    {
        QPainter painter(&wallpaper);
        painter.drawImage(region.topLeft(), page);
    }
    if (!setWallpaper(wallpaper))
        return fail(state, "the page could not be set as the wallpaper");
    // The left end of the page's lines (its title and the first column's
    // first paragraphs), inside the capture's rounded corner, and a blank spot
    // on the right of the title.
    const QRect lineStarts = QRect(region.topLeft() + QPoint(40, 40), QSize(60, 260));
    const QPoint blank = region.topLeft() + QPoint(region.width() - 60, 20);
    const QString modelLoaded = QStringLiteral("loaded ahead in");
    const QString expected = QStringLiteral("Quarterly review");
    double marked = 0, cpu = 0, guiCpu = 0, passingCpu = 0, recognizeWall = 0, recognizeCpu = 0, sameText = 0;
    double readThreads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QImage pixels = xServer().grab(region);
        const qsizetype loadsBefore = program().log().count(modelLoaded);
        const auto pinned = pinCapture();
        if (!pinned)
            return fail(state, pinFailure);
        // The engine loads ahead once after the program's first pin; later
        // ones find it loaded, or renewed after the last recognition.
        waitUntil([&] { return program().log().count(modelLoaded) > loadsBefore; }, 5s);
        startCpuSeconds(program().pid());
        setClipboardText(QStringLiteral("nothing yet"));
        state.ResumeTiming();

        const qint64 pid = program().pid();
        const auto threadsBefore = threadCpuSecondsOf(pid);
        const double cpuBefore = cpuSecondsOf(pid);
        const auto start = xServer().pressKeys({kSuper, kShift, kT});
        const auto shown = secondsUntil(start, [&] { return linesMarked(lineStarts, blank); }, 60s);
        if (!shown)
            return fail(state, "the recognised lines were not marked after the hotkey");
        xServer().pressKeys({kControl, kA});
        xServer().pressKeys({kReturn});
        QString text;
        const auto copied = secondsUntil(start, [&] { return (text = clipboardText()).contains(expected); }, 20s);
        const double cpuAfter = cpuSecondsOf(pid);
        const auto threadsAfter = threadCpuSecondsOf(pid);
        if (!copied)
            return fail(state, "no text on the clipboard after Select All and Return");
        state.SetIterationTime(*copied);
        marked += *shown;
        cpu += cpuAfter - cpuBefore;
        // The threads seen at both ends; what the process used beyond them
        // was used by threads that came and went within the spell.
        double seenCpu = 0;
        for (const auto& [tid, after] : threadsAfter) {
            const auto before = threadsBefore.find(tid);
            const double used = after - (before == threadsBefore.end() ? 0.0 : before->second);
            seenCpu += used;
            if (tid == pid)
                guiCpu += used;
        }
        // (/proc counts in clock ticks of 10 ms: rounded to them.)
        passingCpu += std::max(0.0, std::round((cpuAfter - cpuBefore - seenCpu) * 100) / 100);

        state.PauseTiming();
        if (!closeCurrent())
            return fail(state, "the capture was not cached on close");
        // The program renews its engines a few seconds after a recognition:
        // once it has, and the next hotkey would find them as this one did,
        // recognize() on the same pixels, by a fresh recognizer loaded ahead,
        // on as many threads as the program's read on. Left to count the
        // processors the machine's other work leaves free, each counted over
        // a spell of its own, and on a busy machine one read on a single
        // thread where the other read on seven: more threads cost more
        // processor time (each loads an engine of its own) and less wall
        // time, and the two figures differed by that more than by the
        // road's own work.
        const int threads = programReadingThreads();
        if (threads < 1)
            return fail(state, "the program did not tell how many threads it read on");
        readThreads += threads;
        xServer().waitUntil([](const auto&) { return false; }, 4s);
        {
            FixedFreeProcessors same(threads);
            TesseractTextRecognizer::Settings settings;
            settings.processors = &same;
            TesseractTextRecognizer recognizer(settings);
            RecognizerLog::loadAhead(recognizer);
            const double before = BenchSupport::ownCpuSeconds();
            const auto began = Clock::now();
            const TextRecognitionResult result = recognizer.recognize(pixels);
            recognizeWall += secondsSince(began);
            recognizeCpu += BenchSupport::ownCpuSeconds() - before;
            QList<TextRegion> regions;
            for (const RecognizedLine& line : result.lines)
                if (!line.text.isEmpty())
                    regions.append(TextRegion{line.text, line.boundingBox, true, std::nullopt});
            sameText += ReadingOrder::selectedText(regions) == text ? 1 : 0;
        }
        state.ResumeTiming();
    }
    setWallpaper(photoWallpaper());
    addCounter(state, "linesMarked_ms", marked);
    addCounter(state, "cpu_ms", cpu);
    addCounter(state, "guiThreadCpu_ms", guiCpu);
    addCounter(state, "passingThreadsCpu_ms", passingCpu);
    addCounter(state, "recognizeWall_ms", recognizeWall);
    addCounter(state, "recognizeCpu_ms", recognizeCpu);
    state.counters["sameText"] = benchmark::Counter(sameText, benchmark::Counter::kAvgIterations);
    state.counters["threads"] = benchmark::Counter(readThreads, benchmark::Counter::kAvgIterations);
}

// A fresh program idle in the tray (once it has done all its start-up work,
// the processor time that took beside it), then with five pinned 1920×1080
// captures. The first pin also loads what text selection reads with (the
// text models), once for the run: the figures per capture are taken over
// the four after it, from the program at rest with the models loaded, and
// that one-time cost is a figure of its own. Beside
// the program's own figures, the X server's growth over the same captures
// (window pixmaps and shared backing stores live there too), and the
// program's growth per capture over the bytes of one capture's frame.
void BM_ProgramMemory(benchmark::State& state)
{
    constexpr int kCaptures = 5;
    Memory coldIdle, idle, onePinned, pinned, serverOnePinned, serverPinned;
    double startCpu = 0, idleCpu = 0, firstPinCpu = 0;
    const qint64 server = xServerPid();
    for (auto _ : state) {
        // The shared program holds the hotkeys: hand them to a fresh one.
        program().stop();
        Program fresh;
        if (!fresh.start())
            return fail(state, "the program did not start", &fresh);
        startCpu = startCpuSeconds(fresh.pid());
        coldIdle = settledMemory(fresh.pid());
        // The selection panels are built once and kept for the next
        // selection: that one-time cost is the idle figure's, not a capture's.
        if (!startSelection() || !cancelSelection())
            return fail(state, "the first selection did not open and close", &fresh);
        idle = settledMemory(fresh.pid());
        idleCpu = cpuSecondsOf(fresh.pid());
        const QString modelLoaded = QStringLiteral("loaded ahead in");
        const qsizetype loadsBefore = fresh.log().count(modelLoaded);
        if (!pinCapture())
            return fail(state, pinFailure, &fresh);
        // The text model loads once the program has rested a moment after
        // the pin (some 1.5 s), later than a short idle spell shows: the
        // one-pin figures wait for it, or its load would count as the later
        // pins' memory.
        if (!waitUntil([&] { return fresh.log().count(modelLoaded) > loadsBefore; }, 60s))
            return fail(state, "the text model was not loaded after the first pin", &fresh);
        firstPinCpu = startCpuSeconds(fresh.pid()) - idleCpu;
        onePinned = settledMemory(fresh.pid());
        serverOnePinned = server ? memoryOf(server) : Memory{};
        for (int index = 1; index < kCaptures; ++index)
            if (!pinCapture())
                return fail(state, pinFailure, &fresh);
        pinned = settledMemory(fresh.pid());
        serverPinned = server ? memoryOf(server) : Memory{};
        fresh.stop();
    }
    const QRect region = captureRegion();
    const double frameMB = double(region.width()) * region.height() * 4 / (1024 * 1024);
    constexpr int kMeasured = kCaptures - 1;
    const double perCapturePss = (pinned.pssMB - onePinned.pssMB) / kMeasured;
    const double perCaptureRss = (pinned.rssMB - onePinned.rssMB) / kMeasured;
    state.counters["frame_MB"] = frameMB;
    state.counters["perCapturePssPerFrame"] = perCapturePss / frameMB;
    state.counters["perCaptureOwnPssPerFrame"] = (pinned.ownPssMB - onePinned.ownPssMB) / kMeasured / frameMB;
    if (server)
        state.counters["xServerPerCapturePss_MB"] = (serverPinned.pssMB - serverOnePinned.pssMB) / kMeasured;
    state.counters["startCpu_ms"] = startCpu * 1000;
    state.counters["coldIdlePss_MB"] = coldIdle.pssMB;
    state.counters["coldIdleRss_MB"] = coldIdle.rssMB;
    state.counters["idleRss_MB"] = idle.rssMB;
    state.counters["idlePss_MB"] = idle.pssMB;
    // What the first pin costs beyond any later one: the text models.
    state.counters["firstPinCpu_ms"] = firstPinCpu * 1000;
    state.counters["firstPinExtraPss_MB"] = onePinned.pssMB - idle.pssMB - perCapturePss;
    state.counters["fivePinnedRss_MB"] = pinned.rssMB;
    state.counters["fivePinnedPss_MB"] = pinned.pssMB;
    state.counters["perCaptureRss_MB"] = perCaptureRss;
    state.counters["perCapturePss_MB"] = perCapturePss;
}

}  // namespace

int main(int argc, char** argv)
{
    // The program's allocator policy, which the program sets first thing:
    // the bench's own recognize() beside the program's road reads under it
    // too. Without it, the bench's heap kept the pages of its first reading
    // and each later one reused them, where the program gives them back
    // after every reading and takes them afresh for the next; the two
    // differed by that, not by the road's own work.
    MemoryPolicy::returnLargeBlocksToSystem();
    // The bench draws its pages of text itself, off the screen; the program
    // it starts gets its platform from the desktop (Program drops this).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QSize screen = qEnvironmentVariableIsEmpty("DISPLAY") ? QSize() : screenSize();
    if (screen.isEmpty()) {
        std::fputs("DesktopBench needs an X display: scripts/bench runs it on a virtual one.\n", stderr);
        return 0;
    }

    // On a busy machine this process can be descheduled between a key's press
    // and release for longer than the X server's auto-repeat delay; a repeated
    // hotkey would start a second selection in the middle of a figure.
    run(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("off")});

    if (!setWallpaper(photoWallpaper()))
        std::fputs("DesktopBench: could not set the wallpaper (ImageMagick's display); the screen stays flat.\n", stderr);

    // Watching starts before the program, so each of its windows is seen
    // from its creation.
    if (!xServer().ready()) {
        std::fputs("DesktopBench: the X server lacks the XTest or Damage extension.\n", stderr);
        return 1;
    }
    if (!program().start()) {
        std::fputs("DesktopBench: the program did not start.\n", stderr);
        return 1;
    }

    // Under a compositor (scripts/bench runs the pin once more under picom)
    // every figure says which, beside the same figure of the bare desktop.
    std::string composited;
    if (xServer().compositing()) {
        const QString named = qEnvironmentVariable("PELLOQUIN_COMPOSITOR", qEnvironmentVariable("PELLOQUIN_WM"));
        composited = "/" + (named.isEmpty() ? QStringLiteral("composited") : named).toStdString();
    }
    const std::string size =
        QStringLiteral("/%1x%2").arg(screen.width()).arg(screen.height()).toStdString() + composited;
    // Each figure is the median of `runs` single trips, with the fastest and
    // slowest beside it.
    const auto add = [&](const char* name, void (*function)(benchmark::State&), int runs) {
        BenchSupport::sampled(benchmark::RegisterBenchmark((name + size).c_str(), function), runs, true)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    add("BM_HotkeyToSelectionPanels", BM_HotkeyToSelectionPanels, 15);
    add("BM_LinkToSelectionPanels", BM_LinkToSelectionPanels, 15);
    add("BM_MouseUpToPinnedWindow", BM_MouseUpToPinnedWindow, 12);
    add("BM_FirstSelectionAfterStart", BM_FirstSelectionAfterStart, 6);
    add("BM_FirstPinAfterStart", BM_FirstPinAfterStart, 6);
    if (!composited.empty()) {
        add("BM_PlainAlphaWindowShown", BM_PlainAlphaWindowShown, 12);
        add("BM_PlainOpaqueWindowShown", BM_PlainOpaqueWindowShown, 12);
    }
    add("BM_CloseToCachedOnDisk", BM_CloseToCachedOnDisk, 8);
    add("BM_RestoreLastClosed", BM_RestoreLastClosed, 8);
    add("BM_RestoreAfterRestart", BM_RestoreAfterRestart, 8);
    add("BM_HotkeyToCopiedText", BM_HotkeyToCopiedText, 6);
    // Last: it stops the shared program to own the hotkeys.
    benchmark::RegisterBenchmark(("BM_ProgramMemory" + size).c_str(), BM_ProgramMemory)->Iterations(1);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sharedProgram.reset();
    return 0;
}
