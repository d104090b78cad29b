#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class CacheManager;

// What the program still writes once it is certain to end: the closed
// captures on the cache's queues, and whatever else is handed over (the open
// notes, the audit trail). The end waits while it moves, however slowly (a
// network home, a USB stick): the bytes the captures' writes hand to the
// disk and that compressing them makes are what counts as moving, and
// nothing else the process does. It gives up once nothing has moved for a
// while (a disk that hangs, a folder removed), or after a limit in all,
// counted from start(). Every closed capture that is not on disk then is
// named in the log and counted, in one line, on the error output, which a
// desktop keeps in its own log.
//
// None of the work waited for runs on the waiting thread, so the limits hold
// whatever the disk does.
class FinalWrites {
public:
    struct Limits {
        std::chrono::milliseconds still;  // gives up once nothing has moved for this long
        std::chrono::milliseconds total;  // and once this long has passed since start()
    };
    // The program's: a session that ends waits twenty seconds for a disk
    // that stands still, and two minutes in all for one that moves.
    static constexpr Limits programLimits{std::chrono::seconds(20), std::chrono::seconds(120)};

    FinalWrites(CacheManager& cache, Limits limits);

    // The end has started: the limits count from now (the first call only).
    void start();
    // More work to wait for: `finished(within)` waits at most `within` and
    // says whether `what` is written.
    using Finished = std::function<bool(std::chrono::milliseconds within)>;
    void alsoWaitFor(const QString& what, Finished finished);
    // Waits on the calling thread (starting the clock if start() was not
    // called); true once everything is written, false when it gave up and
    // some of it still runs.
    bool wait();
    // Names every closed capture that is not on disk: those in `failed`
    // (their write failed; with the reason), those whose write failed while
    // wait() ran, and those still waiting to be written, once it gave up or
    // for want of the cache key.
    void reportLost(const QHash<QUuid, QString>& failed) const;

private:
    struct Work {
        QString what;
        Finished finished;
        bool done = false;
    };
    bool finished(std::chrono::milliseconds within);
    quint64 moved() const;
    QString stillWriting();

    CacheManager& cache_;
    const Limits limits_;
    QElapsedTimer clock_;
    QList<Work> others_;
    bool gaveUp_ = false;
    // Captures whose write failed while wait() ran, with the reason; filled
    // on the cache's disk queue.
    struct Failures {
        std::mutex lock;
        QHash<QUuid, QString> reasons;
    };
    std::shared_ptr<Failures> failures_ = std::make_shared<Failures>();
};
