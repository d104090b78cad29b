#include "Platform/FreeProcessors.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// A spell shorter than this holds a few clock ticks a processor, too few to
// tell; one longer says little of now.
constexpr std::chrono::milliseconds shortestSpell{100};
constexpr std::chrono::seconds longestSpell{60};

// The lowest priority: a thread at it gets a sliver of a processor beside
// one of ours at the ordinary priority (a weight of 15 against 1024), or none
// at all in the idle scheduling class.
constexpr int lowestNice = 19;
constexpr int idleSchedulingClass = 5;  // SCHED_IDLE

bool usableSet(cpu_set_t* set)
{
    CPU_ZERO(set);
    return sched_getaffinity(0, sizeof *set, set) == 0;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small file of /proc read with one call, without a QFile: the look goes
// over every process of the machine.
int readSmall(const char* path, char* buffer, int size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const ssize_t read = ::read(fd, buffer, std::size_t(size - 1));
    ::close(fd);
    if (read <= 0)
        return -1;
    buffer[read] = '\0';
    return int(read);
}

// A hierarchy of control groups this process is in: where it is mounted,
// and this process's group in it ("/a/b"), as the mount shows it.
struct Hierarchy {
    QString mount;
    QString group;
    bool found() const { return !mount.isEmpty(); }
    // The folders of the group and of each group above it, the group's own
    // first.
    QStringList folders() const
    {
        QStringList folders;
        if (!found())
            return folders;
        QString path = group;
        for (;;) {
            folders.append(mount + (path == QStringLiteral("/") ? QString() : path));
            if (path == QStringLiteral("/") || path.isEmpty())
                break;
            path = path.left(std::max<qsizetype>(1, path.lastIndexOf(u'/')));
        }
        return folders;
    }
};

struct Hierarchies {
    Hierarchy unified;  // cgroup v2
    Hierarchy cpu;      // cgroup v1, the controller that holds the quota
    Hierarchy cpuacct;  // cgroup v1, the controller that counts processor time
};

Hierarchies hierarchies()
{
    // "0::/path" for v2; "N:cpu,cpuacct:/path" for v1.
    QByteArray unifiedPath, cpuPath, cpuacctPath;
    for (const QByteArray& line : readAll(QStringLiteral("/proc/self/cgroup")).split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() < 3)
            continue;
        const QByteArray path = line.mid(fields[0].size() + fields[1].size() + 2);
        if (fields[0] == "0" && fields[1].isEmpty())
            unifiedPath = path;
        const QList<QByteArray> controllers = fields[1].split(',');
        if (controllers.contains("cpu"))
            cpuPath = path;
        if (controllers.contains("cpuacct"))
            cpuacctPath = path;
    }
    // "ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS ... - TYPE SOURCE SUPEROPTIONS".
    Hierarchies found;
    const auto place = [](Hierarchy& hierarchy, const QByteArray& root, const QByteArray& mountPoint,
                          const QByteArray& path) {
        if (hierarchy.found() || path.isEmpty())
            return;
        // A mount of part of a hierarchy (a container's) shows the groups
        // below its root.
        QByteArray inside = path;
        if (root != "/" && (inside == root || inside.startsWith(root + '/')))
            inside = inside.mid(root.size());
        hierarchy = {QString::fromLocal8Bit(mountPoint), QString::fromLocal8Bit(inside.isEmpty() ? "/" : inside)};
    };
    for (const QByteArray& line : readAll(QStringLiteral("/proc/self/mountinfo")).split('\n')) {
        const qsizetype dash = line.indexOf(" - ");
        if (dash < 0)
            continue;
        const QList<QByteArray> fields = line.left(dash).split(' ');
        const QList<QByteArray> tail = line.mid(dash + 3).split(' ');
        if (fields.size() < 5 || tail.size() < 3)
            continue;
        const QByteArray& root = fields[3];
        const QByteArray& mountPoint = fields[4];
        if (tail[0] == "cgroup2") {
            place(found.unified, root, mountPoint, unifiedPath);
        } else if (tail[0] == "cgroup") {
            const QList<QByteArray> options = tail[2].split(',');
            if (options.contains("cpu"))
                place(found.cpu, root, mountPoint, cpuPath);
            if (options.contains("cpuacct"))
                place(found.cpuacct, root, mountPoint, cpuacctPath);
        }
    }
    return found;
}

int affinityCount()
{
    cpu_set_t set;
    return usableSet(&set) ? std::max(1, CPU_COUNT(&set)) : int(std::max(1u, std::thread::hardware_concurrency()));
}

double processorSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

FreeProcessors& FreeProcessors::system()
{
    static FreeProcessors processors;
    return processors;
}

std::optional<FreeProcessors::Quota> FreeProcessors::quota()
{
    const Hierarchies groups = hierarchies();
    std::optional<Quota> tightest;
    const auto consider = [&](double processors, const QString& usageFile, bool microseconds) {
        if (processors > 0 && (!tightest || processors < tightest->processors))
            tightest = Quota{processors, usageFile, microseconds};
    };
    // cgroup v2: "max 100000" or "QUOTA PERIOD", in microseconds.
    for (const QString& folder : groups.unified.folders()) {
        const QList<QByteArray> fields = readAll(folder + QStringLiteral("/cpu.max")).trimmed().split(' ');
        if (fields.size() < 2 || fields[0] == "max")
            continue;
        consider(fields[0].toDouble() / std::max(1.0, fields[1].toDouble()), folder + QStringLiteral("/cpu.stat"), true);
    }
    // cgroup v1: the quota and its period in microseconds, -1 for none. The
    // group's processor time is counted in the accounting hierarchy, in the
    // group of the same path (the same folder where both are mounted
    // together).
    for (const QString& folder : groups.cpu.folders()) {
        const double quota = readAll(folder + QStringLiteral("/cpu.cfs_quota_us")).trimmed().toDouble();
        const double period = readAll(folder + QStringLiteral("/cpu.cfs_period_us")).trimmed().toDouble();
        if (quota <= 0 || period <= 0)
            continue;
        const QString path = folder.mid(groups.cpu.mount.size());
        consider(quota / period,
                 groups.cpuacct.found() ? groups.cpuacct.mount + path + QStringLiteral("/cpuacct.usage") : QString(),
                 false);
    }
    return tightest;
}

int FreeProcessors::usable()
{
    // A process confined to some processors (taskset, a container's cpuset,
    // a desktop's resource slice) sees all of the machine's in
    // hardware_concurrency().
    int processors = affinityCount();
    if (const std::optional<Quota> limit = quota())
        processors = std::min(processors, std::max(1, int(std::ceil(limit->processors - 0.01))));
    return processors;
}

std::optional<FreeProcessors::Sample> FreeProcessors::sample()
{
    cpu_set_t set;
    if (!usableSet(&set))
        return std::nullopt;
    Sample now;
    now.at = std::chrono::steady_clock::now();
    // "cpuN user nice system idle iowait irq softirq steal ...", in clock ticks.
    for (const QByteArray& line : readAll(QStringLiteral("/proc/stat")).split('\n')) {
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
    const double ownSeconds = processorSeconds(RUSAGE_SELF) + processorSeconds(RUSAGE_CHILDREN);
    now.own = std::uint64_t(ownSeconds * double(sysconf(_SC_CLK_TCK)));

    // Every other program at the lowest priority that last ran on one of
    // these processors. Its threads are taken at the priority of its first:
    // a build started with `nice -n 19`, a background indexer, a program
    // run in the idle class.
    if (DIR* processes = opendir("/proc")) {
        const int self = int(getpid());
        char path[64];
        char stat[1024];
        while (const dirent* entry = readdir(processes)) {
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
                continue;
            const int pid = std::atoi(entry->d_name);
            if (pid == self)
                continue;
            std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
            if (readSmall(path, stat, int(sizeof stat)) < 0)
                continue;
            // "PID (NAME) STATE PPID ...": the fields after the name, the
            // state the third of stat(5)'s, so field N is at N - 3.
            const char* after = std::strrchr(stat, ')');
            if (!after)
                continue;
            char* cursor = const_cast<char*>(after + 1);
            std::uint64_t fields[40] = {};
            int count = 0;
            for (; count < 40 && *cursor; ++count) {
                while (*cursor == ' ')
                    ++cursor;
                if (count == 0) {  // the state, a letter
                    while (*cursor && *cursor != ' ')
                        ++cursor;
                    continue;
                }
                fields[count] = std::strtoull(cursor, &cursor, 10);
                if (*cursor != ' ' && *cursor != '\n' && *cursor != '\0')
                    break;
            }
            if (count < 39)
                continue;
            const auto field = [&fields](int n) { return fields[n - 3]; };
            const long long nice = static_cast<long long>(field(19));
            const bool lowest = nice == lowestNice || field(41) == idleSchedulingClass;
            const int processor = int(field(39));
            if (lowest && processor >= 0 && processor < CPU_SETSIZE && CPU_ISSET(processor, &set))
                now.yielding.insert(pid, Yielding{field(14) + field(15), field(22)});
        }
        closedir(processes);
    }
    if (const std::optional<Quota> limit = quota()) {
        const QByteArray usage = readAll(limit->usageFile);
        if (limit->microseconds) {
            for (const QByteArray& line : usage.split('\n'))
                if (line.startsWith("usage_usec "))
                    now.groupSeconds = line.mid(11).trimmed().toDouble() / 1e6;
        } else if (!usage.isEmpty()) {
            now.groupSeconds = usage.trimmed().toDouble() / 1e9;
        }
    }
    return now;
}

std::uint64_t FreeProcessors::yieldingTicks(const Sample& before, const Sample& now)
{
    // A program new in the spell, or lowered to the lowest priority in it,
    // counts busy: what it ran at which priority is not known apart.
    std::uint64_t ticks = 0;
    for (auto it = now.yielding.cbegin(); it != now.yielding.cend(); ++it) {
        const auto earlier = before.yielding.constFind(it.key());
        if (earlier != before.yielding.cend() && earlier->started == it->started && it->ticks >= earlier->ticks)
            ticks += it->ticks - earlier->ticks;
    }
    return ticks;
}

double FreeProcessors::busyFromLoadAverage(int usable)
{
    const double load = readAll(QStringLiteral("/proc/loadavg")).split(' ').value(0).toDouble();
    const long online = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    return std::clamp(load / double(online), 0.0, 1.0) * usable;
}

int FreeProcessors::count()
{
    const int processors = usable();
    const int affinity = affinityCount();
    const std::optional<Sample> now = sample();
    std::scoped_lock lock(mutex_);
    // Of the processors of the affinity, and of the quota's processors'
    // time, what others leave free.
    double free = 0;
    const bool spell = now && last_ && now->at - last_->at >= shortestSpell && now->at - last_->at <= longestSpell
        && now->total > last_->total;
    if (spell) {
        const double own = double(now->own - last_->own);
        const double yielding = double(yieldingTicks(*last_, *now));
        const double others = double(now->busy - last_->busy) - own - yielding;
        free = affinity * (1.0 - std::clamp(others / double(now->total - last_->total), 0.0, 1.0));
        if (const std::optional<Quota> limit = quota(); limit && now->groupSeconds && last_->groupSeconds) {
            const double ticksPerSecond = double(sysconf(_SC_CLK_TCK));
            const double seconds = std::chrono::duration<double>(now->at - last_->at).count();
            // Work at the lowest priority in the group uses up its quota
            // all the same.
            const double groupOthers = (*now->groupSeconds - *last_->groupSeconds) - own / ticksPerSecond;
            free = std::min(free, limit->processors - std::max(0.0, groupOthers / seconds));
        }
    } else if (now && last_ && now->at - last_->at < shortestSpell && lastCount_ > 0) {
        // Too short a spell to tell: what the last look told.
        return std::min(lastCount_, processors);
    } else {
        free = affinity - busyFromLoadAverage(affinity);
    }
    if (now && (!last_ || now->at - last_->at >= shortestSpell))
        last_ = now;
    lastCount_ = std::clamp(int(std::lround(free)), 1, processors);
    return lastCount_;
}

void FreeProcessors::restart()
{
    std::optional<Sample> now = sample();
    std::scoped_lock lock(mutex_);
    if (now)
        last_ = std::move(now);
}
