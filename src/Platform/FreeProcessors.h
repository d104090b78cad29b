#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

// How many of the processors this process may use (its affinity, within its
// control group's processor quota) the machine's other work leaves free.
// The kernel's count of each processor's idle time (/proc/stat) over the
// spell since the last look, less this process's own work in it (the
// programs it ran and waited for included) and less the work of programs at
// the lowest priority (nice 19, or the idle scheduling class), which yields
// its processor to ours at once; within a quota, also less the other work of
// the control group the quota holds. Where that spell is too short to tell
// or too old to hold, the last minute's load average spread over the
// machine's processors (/proc/loadavg). At least one.
class FreeProcessors {
public:
    virtual ~FreeProcessors() = default;

    // The machine's, shared by the whole program.
    static FreeProcessors& system();

    // The processors this process may run on, at least one: those of its
    // affinity, and no more than its control group's processor quota
    // rounded up (a container given two processors' time on a machine of
    // eight runs two threads at once, not eight).
    static int usable();

    // The free processors now; the next look's spell starts here.
    virtual int count();
    // Starts the next look's spell now: after a spell of this process's own
    // work, which says nothing of what other programs leave free.
    virtual void restart();

private:
    // The control group whose processor quota holds this process (the
    // tightest of its own and its ancestors'): how many processors' time it
    // may use, and where its use so far is read.
    struct Quota {
        double processors = 0;
        QString usageFile;
        bool microseconds = false;  // cgroup v2's usage_usec; v1 counts nanoseconds
    };
    static std::optional<Quota> quota();
    // A program at the lowest priority: its processor time so far, in clock
    // ticks, and when it started, to tell a new one under an old number.
    struct Yielding {
        std::uint64_t ticks = 0;
        std::uint64_t started = 0;
    };
    struct Sample {
        std::chrono::steady_clock::time_point at;
        std::uint64_t busy = 0;   // clock ticks of the usable processors, busy
        std::uint64_t total = 0;  // and in all
        std::uint64_t own = 0;    // of this process, every thread, and its ended children
        // Other programs at the lowest priority, by process id.
        QHash<int, Yielding> yielding;
        // The quota's control group's processor time, in seconds; none
        // without a quota.
        std::optional<double> groupSeconds;
    };
    static std::optional<Sample> sample();
    static double busyFromLoadAverage(int usable);
    // Clock ticks the programs of `now` at the lowest priority used since
    // `before`.
    static std::uint64_t yieldingTicks(const Sample& before, const Sample& now);

    std::mutex mutex_;
    std::optional<Sample> last_;
    int lastCount_ = 0;
};
