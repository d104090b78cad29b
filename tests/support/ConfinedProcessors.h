#pragma once

#include <QList>

#include <sched.h>

// Confines this process (and the programs it starts, which keep their
// parent's processors) to `count` of the processors it may use now, for the
// life of the object.
class ConfinedProcessors {
public:
    explicit ConfinedProcessors(int count)
    {
        CPU_ZERO(&before_);
        sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &fewer);
                ++taken;
            }
        confined_ = sched_setaffinity(0, sizeof fewer, &fewer) == 0;
    }
    // Confined to the processors numbered `processors`.
    explicit ConfinedProcessors(const QList<int>& processors)
    {
        CPU_ZERO(&before_);
        sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        for (const int cpu : processors)
            CPU_SET(cpu, &chosen);
        confined_ = sched_setaffinity(0, sizeof chosen, &chosen) == 0;
    }
    ~ConfinedProcessors() { sched_setaffinity(0, sizeof before_, &before_); }
    ConfinedProcessors(const ConfinedProcessors&) = delete;
    ConfinedProcessors& operator=(const ConfinedProcessors&) = delete;

    bool confined() const { return confined_; }

private:
    cpu_set_t before_;
    bool confined_ = false;
};
