// How many log lines per second a caller can write while the file queue runs.
#include "Core/Logger.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

LoggerOptions benchOptions(std::FILE* console)
{
    LoggerOptions options;
    options.console = console;
    return options;
}

// What a caller pays: formatting, the console write (to /dev/null here, as
// under a service manager that discards it) and queueing for the file.
void BM_LogLineCallerCost(benchmark::State& state)
{
    QTemporaryDir dir;
    std::FILE* devNull = std::fopen("/dev/null", "w");
    Logger logger(dir.path(), benchOptions(state.range(0) ? devNull : nullptr));
    const QString message = QStringLiteral("Overlay moved to (1200.0, 340.5) on display 4127");
    for (auto _ : state)
        logger.info(message);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) ? "console to /dev/null" : "no console");
    logger.waitForPendingWrites();
    std::fclose(devNull);
}
BENCHMARK(BM_LogLineCallerCost)->Arg(1)->Arg(0);

// Sustained rate with every line on disk: the timing includes the queue
// catching up with the callers.
void BM_LogLinesUntilOnDisk(benchmark::State& state)
{
    QTemporaryDir dir;
    Logger logger(dir.path(), benchOptions(nullptr));
    const QString message = QStringLiteral("Cache write finished for 5F0C2B7E-8A41-4C3D-9E6B-21D7A0F4C9B3");
    const int batch = int(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            logger.info(message);
        logger.waitForPendingWrites();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_LogLinesUntilOnDisk)->Arg(1)->Arg(100)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
