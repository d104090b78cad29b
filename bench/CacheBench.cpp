// What closing and restoring a capture costs. Closing must leave the main
// thread within a millisecond, since the disk work happens on the cache's
// queue; restoring the last closed capture should take well under 0.1 s,
// from memory and from disk alike.
#include "BenchSupport.h"

#include "Cache/CacheManager.h"
#include "support/ScriptedCacheDisk.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <future>

namespace {

CaptureMetadata closedRecord()
{
    return CaptureMetadata(GlobalRect(100, 100, 960, 540), 1);
}

// The main thread's share: registering the capture and queueing its write.
void BM_CloseCapture_MainThread(benchmark::State& state)
{
    QTemporaryDir folder;
    CacheDisk disk;
    CacheManager cache(folder.path(), disk);
    const SymmetricKey key = SymmetricKey::generate();
    const QImage image = BenchSupport::screenLikeImage(1920, 1080);
    for (auto _ : state) {
        cache.save(closedRecord(), image, key);
        state.PauseTiming();
        cache.waitForPendingWrites();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CloseCapture_MainThread)->Unit(benchmark::kMicrosecond)->Iterations(30);

// The disk queue's share: PNG, sealing, both files and pruning.
void BM_CloseCapture_DiskWrite(benchmark::State& state)
{
    QTemporaryDir folder;
    CacheDisk disk;
    CacheManager cache(folder.path(), disk);
    const SymmetricKey key = SymmetricKey::generate();
    const QImage image = state.range(0) ? BenchSupport::photoLikeImage(1920, 1080)
                                        : BenchSupport::screenLikeImage(1920, 1080);
    for (auto _ : state) {
        cache.save(closedRecord(), image, key);
        cache.waitForPendingWrites();
    }
    state.SetLabel(state.range(0) ? "photo-like" : "screen-like");
    state.counters["cacheBytesPerCapture"] = double(cache.getCacheSize()) / double(cache.getCacheEntryCount());
}
BENCHMARK(BM_CloseCapture_DiskWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RestoreLastClosed_FromMemory(benchmark::State& state)
{
    QTemporaryDir folder;
    ScriptedCacheDisk disk;
    CacheManager cache(folder.path(), disk);
    const SymmetricKey key = SymmetricKey::generate();
    const QImage image = BenchSupport::screenLikeImage(1920, 1080);
    for (auto _ : state) {
        state.PauseTiming();
        cache.waitForPendingWrites();
        // Hold the write so the capture is still pending when restored.
        std::promise<void> release;
        disk.holdNextWrite(release.get_future().share());
        cache.save(closedRecord(), image, key);
        state.ResumeTiming();
        benchmark::DoNotOptimize(cache.restoreLastClosed(key));
        state.PauseTiming();
        release.set_value();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RestoreLastClosed_FromMemory)->Unit(benchmark::kMicrosecond)->Iterations(20);

// A cache folder as an earlier run leaves it: full, every image compressed,
// the captures closed a second apart (records keep whole seconds, and the
// restore and the read-ahead must agree on which one is newest).
void fillCacheOnDisk(const QString& folder, const SymmetricKey& key)
{
    CacheDisk disk;
    CacheManager cache(folder, disk);
    const QImage image = BenchSupport::screenLikeImage(1920, 1080);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int index = 0; index < CacheManager::maximumCachedCaptures; ++index) {
        CaptureMetadata record = closedRecord();
        record.timestamp = now.addSecs(index - CacheManager::maximumCachedCaptures);
        cache.save(record, image, key);
    }
    cache.waitForPendingWrites();
}

// After a relaunch: the newest of 50 cached captures, opened from disk.
void BM_RestoreLastClosed_FromDisk(benchmark::State& state)
{
    QTemporaryDir folder;
    const SymmetricKey key = SymmetricKey::generate();
    fillCacheOnDisk(folder.path(), key);
    CacheDisk disk;
    for (auto _ : state) {
        CacheManager relaunched(folder.path(), disk);
        benchmark::DoNotOptimize(relaunched.restoreLastClosed(key));
    }
}
BENCHMARK(BM_RestoreLastClosed_FromDisk)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same once the newest image has been read ahead after the relaunch, as
// the program does at start: the records are opened, the image is not decoded.
void BM_RestoreLastClosed_FromDiskReadAhead(benchmark::State& state)
{
    QTemporaryDir folder;
    const SymmetricKey key = SymmetricKey::generate();
    fillCacheOnDisk(folder.path(), key);
    CacheDisk disk;
    for (auto _ : state) {
        state.PauseTiming();
        CacheManager relaunched(folder.path(), disk);
        relaunched.readAheadNewest();
        relaunched.waitForReadAhead();
        state.ResumeTiming();
        benchmark::DoNotOptimize(relaunched.restoreLastClosed(key));
    }
}
BENCHMARK(BM_RestoreLastClosed_FromDiskReadAhead)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    BenchSupport::isolateHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
