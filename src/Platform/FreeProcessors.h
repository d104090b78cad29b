#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

// How many of the processors this process may run on (its affinity) the
// machine's other work leaves free. The kernel's count of each processor's
// idle time (/proc/stat) over the spell since the last look, less this
// process's own work in it (the programs it ran and waited for included);
// where that spell is too short to tell or too old to hold, the last
// minute's load average spread over the machine's processors
// (/proc/loadavg). At least one.
class FreeProcessors {
public:
    virtual ~FreeProcessors() = default;

    // The machine's, shared by the whole program.
    static FreeProcessors& system();

    // The processors this process may run on, at least one.
    static int usable();

    // The free processors now; the next look's spell starts here.
    virtual int count();
    // Starts the next look's spell now: after a spell of this process's own
    // work, which says nothing of what other programs leave free.
    virtual void restart();

private:
    struct Sample {
        std::chrono::steady_clock::time_point at;
        std::uint64_t busy = 0;   // clock ticks of the usable processors, busy
        std::uint64_t total = 0;  // and in all
        std::uint64_t own = 0;    // of this process, every thread, and its ended children
    };
    static std::optional<Sample> sample();
    static double busyFromLoadAverage(int usable);

    std::mutex mutex_;
    std::optional<Sample> last_;
};
