#include "Platform/FreeProcessors.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <thread>

namespace {

// A spell shorter than this holds a few clock ticks a processor, too few to
// tell; one longer says little of now.
constexpr std::chrono::milliseconds shortestSpell{200};
constexpr std::chrono::seconds longestSpell{60};

bool usableSet(cpu_set_t* set)
{
    CPU_ZERO(set);
    return sched_getaffinity(0, sizeof *set, set) == 0;
}

}  // namespace

FreeProcessors& FreeProcessors::system()
{
    static FreeProcessors processors;
    return processors;
}

int FreeProcessors::usable()
{
    // A process confined to some processors (taskset, a container's cpuset,
    // a desktop's resource slice) sees all of the machine's in
    // hardware_concurrency().
    cpu_set_t set;
    if (usableSet(&set))
        return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

std::optional<FreeProcessors::Sample> FreeProcessors::sample()
{
    cpu_set_t set;
    if (!usableSet(&set))
        return std::nullopt;
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    Sample now;
    now.at = std::chrono::steady_clock::now();
    // "cpuN user nice system idle iowait irq softirq steal ...", in clock ticks.
    for (const QByteArray& line : stat.readAll().split('\n')) {
        if (!line.startsWith("cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9')
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool ok = false;
        const int cpu = fields[0].mid(3).toInt(&ok);
        if (!ok || cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &set) || fields.size() < 9)
            continue;
        std::uint64_t ticks[8] = {};
        for (int i = 0; i < 8; ++i)
            ticks[i] = fields[i + 1].toULongLong();
        const std::uint64_t idle = ticks[3] + ticks[4];
        const std::uint64_t busy = ticks[0] + ticks[1] + ticks[2] + ticks[5] + ticks[6] + ticks[7];
        now.busy += busy;
        now.total += busy + idle;
    }
    if (now.total == 0)
        return std::nullopt;
    // This process's own work includes the programs it ran and waited for:
    // one that ran in the spell and has ended is no other program's work,
    // and left its processors free when it ended.
    double ownSeconds = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        ownSeconds += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    now.own = std::uint64_t(ownSeconds * double(sysconf(_SC_CLK_TCK)));
    return now;
}

double FreeProcessors::busyFromLoadAverage(int usable)
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const double load = file.readAll().split(' ').value(0).toDouble();
    const long online = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    return std::clamp(load / double(online), 0.0, 1.0) * usable;
}

int FreeProcessors::count()
{
    const int processors = usable();
    const std::optional<Sample> now = sample();
    std::scoped_lock lock(mutex_);
    double busy = 0;
    const bool spell = now && last_ && now->at - last_->at >= shortestSpell && now->at - last_->at <= longestSpell
        && now->total > last_->total;
    if (spell) {
        const double others = double(now->busy - last_->busy) - double(now->own - last_->own);
        busy = std::clamp(others / double(now->total - last_->total), 0.0, 1.0) * processors;
    } else {
        busy = busyFromLoadAverage(processors);
    }
    if (now && (!last_ || now->at - last_->at >= shortestSpell))
        last_ = now;
    return std::clamp(int(std::lround(processors - busy)), 1, processors);
}

void FreeProcessors::restart()
{
    const std::optional<Sample> now = sample();
    std::scoped_lock lock(mutex_);
    if (now)
        last_ = now;
}
