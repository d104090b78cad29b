/*
 * Holds the end of the program until the cache's queues and the added pieces of work are done, or
 * a limit passes. wait() polls finished() in short looks and compares moved() between them: a
 * changed figure restarts the stall clock, while the overall clock runs on from start(). Captures
 * whose write fails meanwhile are collected under a lock in a store shared with the cache's
 * handler. reportLost() belongs after wait(), since it reads that store and picks its wording by
 * whether the wait gave up.
 */
#include "App/FinalWrites.h"

#include "Cache/CacheManager.h"
#include "Core/Logger.h"

#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

QString captureName(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

FinalWrites::FinalWrites(CacheManager& cache, Limits limits)
    : cache_(cache)
    , limits_(limits)
{
}

void FinalWrites::start()
{
    // A second call leaves the clock alone, so wait() keeps an earlier start: begun 30 s before, a
    // total of 120 s leaves 90 s.
    if (!clock_.isValid())
        clock_.start();
}

void FinalWrites::alsoWaitFor(const QString& what, Finished finished)
{
    others_.append(Work{what, std::move(finished)});
}

bool FinalWrites::wait()
{
    start();
    // Nobody is left to open a capture whose write fails now: it is lost.
    cache_.setWriteFailureHandler([failures = failures_](const CacheEntry& entry, const QString& reason) {
        // The handler holds its own share of the store, not this object, so a call still running
        // on the disk queue has somewhere to write.
        const std::scoped_lock noting(failures->lock);
        failures->reasons.insert(entry.metadata.id, reason);
    });
    // Takes the handler back on each way out of wait(), the early return included.
    const auto handOver = qScopeGuard([this] { cache_.setWriteFailureHandler({}); });
    if (finished(std::chrono::milliseconds(0)))
        return true;
    Logger::shared().warning(QStringLiteral("Waiting for closed captures to reach the disk before ending"));
    // A few looks a second, and several within the shortest limit.
    const auto look = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(250), limits_.still / 4);
    // For a still limit of 20 s a look lasts 250 ms; for one of 400 ms it lasts 100 ms.
    QElapsedTimer still;
    still.start();
    quint64 progress = moved();
    while (!finished(look)) {
        if (const quint64 now = moved(); now != progress) {
            progress = now;
            still.restart();
        }
        // Measured after the restart above, so movement seen in this look counts as no standstill;
        // the total limit applies even then.
        const bool stood = still.elapsed() >= limits_.still.count();
        if (stood || clock_.elapsed() >= limits_.total.count()) {
            Logger::shared().error(QStringLiteral("Gave up waiting for closed captures to reach the disk after %1 s: %2; still being written: %3")
                                       .arg(clock_.elapsed() / 1000)
                                       .arg(stood ? QStringLiteral("nothing moved for %1 s").arg(still.elapsed() / 1000)
                                                  : QStringLiteral("the writes moved, but not to their end within %1 s in all")
                                                        .arg(limits_.total.count() / 1000))
                                       .arg(stillWriting()));
            gaveUp_ = true;
            return false;
        }
    }
    return true;
}

// Only the work that is not done yet is asked, and only the first of it is
// waited for: one look never takes much longer than `within`.
bool FinalWrites::finished(std::chrono::milliseconds within)
{
    if (!cache_.waitForPendingWrites(within) || !cache_.waitForCompressing(within))
        return false;
    for (Work& work : others_) {
        if (work.done)
            continue;
        work.done = work.finished(within);
        if (!work.done)
            return false;
        // This piece may have used up the look, so the ones after it are only asked, not waited
        // for.
        within = std::chrono::milliseconds(0);
    }
    return true;
}

// The captures' bytes, and each other piece of work as it ends.
quint64 FinalWrites::moved() const
{
    // A finished piece stays done and adds one, so its end counts as movement even when no bytes
    // were written.
    return cache_.writeProgress() + quint64(std::count_if(others_.cbegin(), others_.cend(), [](const Work& work) { return work.done; }));
}

QString FinalWrites::stillWriting()
{
    const std::chrono::milliseconds now(0);
    QStringList writing;
    // Unlike finished(), goes on past the first unfinished piece, to name them all without
    // waiting.
    if (!cache_.waitForPendingWrites(now) || !cache_.waitForCompressing(now))
        writing << QStringLiteral("the closed captures");
    for (Work& work : others_) {
        if (!work.done && !(work.done = work.finished(now)))
            writing << work.what;
    }
    return writing.join(QStringLiteral(", "));
}

void FinalWrites::reportLost(const QHash<QUuid, QString>& failed) const
{
    // Keyed by capture, so one reported by several sources is logged and counted once.
    QHash<QUuid, QString> lost;
    for (auto capture = failed.cbegin(); capture != failed.cend(); ++capture)
        lost.insert(capture.key(), QStringLiteral("its write failed at the end: %1 (%2)").arg(captureName(capture.key()), capture.value()));
    {
        // After giving up, a write may still fail on the disk queue while this reads.
        const std::scoped_lock reading(failures_->lock);
        for (auto capture = failures_->reasons.cbegin(); capture != failures_->reasons.cend(); ++capture)
            lost.insert(capture.key(), QStringLiteral("its write failed at the end: %1 (%2)").arg(captureName(capture.key()), capture.value()));
    }
    // Once every write has ended, what the cache still holds was never
    // queued: the key source gave no key for it.
    const QString unwritten = gaveUp_ ? QStringLiteral("its write did not end before the program did: %1")
                                      : QStringLiteral("the keyring did not hand over the cache key: %1");
    for (const CacheEntry& pending : cache_.pendingEntries()) {
        if (!lost.contains(pending.metadata.id))
            lost.insert(pending.metadata.id, unwritten.arg(captureName(pending.metadata.id)));
    }
    if (lost.isEmpty())
        return;
    for (const QString& why : std::as_const(lost))
        Logger::shared().error(QStringLiteral("A closed capture is lost, ") + why);
    const qsizetype count = lost.size();
    std::fprintf(stderr, "Pelloquin: %lld closed %s could not be written and %s lost; the log names %s.\n",
                 static_cast<long long>(count), count == 1 ? "capture" : "captures", count == 1 ? "is" : "are",
                 count == 1 ? "it" : "them");
    std::fflush(stderr);
}
