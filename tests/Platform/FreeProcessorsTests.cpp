// How many processors the machine's other work leaves free to the program.
#include "Platform/FreeProcessors.h"

#include "support/ConfinedProcessors.h"
#include "support/ProcessorQuota.h"

#include <QFile>
#include <QMap>
#include <QProcess>

#include <algorithm>
#include <iterator>
#include <optional>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// How long a spell of the counts lasts: long enough for the kernel's clock
// ticks (a hundredth of a second) to tell a busy processor from a free one.
constexpr auto spell = 400ms;
// How long a test looks for spells in which the machine's other work left
// its two processors alone, before it gives up. CTest runs this program
// alone (tests/CMakeLists.txt), so the suite's own programs never keep them
// busy; other work of the machine may.
constexpr auto patience = 90s;
// Other work on a processor up to this share of a spell leaves it free.
constexpr double quietShare = 0.1;

// Clock ticks of one processor over the machine's life: busy, and in all.
struct Ticks {
    double busy = 0;
    double total = 0;
};

QMap<int, Ticks> processorTicks()
{
    QMap<int, Ticks> ticks;
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return ticks;
    for (const QByteArray& line : stat.readAll().split('\n')) {
        if (!line.startsWith("cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9')
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 9)
            continue;
        double all = 0, idle = 0;
        for (int i = 1; i < 9; ++i)
            all += fields[i].toDouble();
        idle = fields[4].toDouble() + fields[5].toDouble();
        ticks.insert(fields[0].mid(3).toInt(), {all - idle, all});
    }
    return ticks;
}

// The clock ticks a process has run for (/proc/PID/stat), 0 when it is gone.
double processTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.value(11).toDouble() + fields.value(12).toDouble();  // utime, stime
}

// This process's own processor time and that of the programs it ran and
// waited for, in clock ticks.
double ownTicks()
{
    double seconds = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        seconds += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return seconds * double(sysconf(_SC_CLK_TCK));
}

// The two processors this process may use that the machine's other work
// left most idle over a short look.
QList<int> idlestTwo()
{
    cpu_set_t own;
    CPU_ZERO(&own);
    sched_getaffinity(0, sizeof own, &own);
    const QMap<int, Ticks> before = processorTicks();
    std::this_thread::sleep_for(200ms);  // the look: idle time is counted over a spell
    const QMap<int, Ticks> after = processorTicks();
    QList<std::pair<double, int>> shares;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (CPU_ISSET(it.key(), &own) && before.contains(it.key()))
            shares.append({(it->busy - before[it.key()].busy) / std::max(1.0, it->total - before[it.key()].total),
                            it.key()});
    std::sort(shares.begin(), shares.end());
    QList<int> two;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, shares.size()); ++i)
        two.append(shares[i].second);
    return two;
}

// How a spinning program of the test runs.
enum class Priority { ordinary, lowestNice, idleClass };

// A program that keeps one processor busy, at a priority, until it goes.
class Spinner {
public:
    Spinner(int processor, Priority priority)
    {
        process_.setChildProcessModifier([processor, priority] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(processor, &one);
            sched_setaffinity(0, sizeof one, &one);
            if (priority == Priority::lowestNice)
                setpriority(PRIO_PROCESS, 0, 19);
            if (priority == Priority::idleClass) {
                sched_param parameters{};
                sched_setscheduler(0, SCHED_IDLE, &parameters);
            }
        });
        process_.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        started_ = process_.waitForStarted();
    }
    ~Spinner()
    {
        process_.kill();
        process_.waitForFinished();
    }
    bool started() const { return started_; }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
    bool started_ = false;
};

// What a spell shows of two processors: the share of each that work other
// than the test's own (its spinner, its programs) kept busy.
struct Spell {
    double otherOnFirst = 1;
    double otherOnSecond = 1;
    double spinnerOnFirst = 0;
    bool quiet() const { return otherOnFirst <= quietShare && otherOnSecond <= quietShare; }
};

// Measures a spell on `two` around `during`: the ticks of `spinner` (0 for
// none) count on the first processor, the test's own work on either.
template <typename During>
Spell measured(const QList<int>& two, qint64 spinner, During during)
{
    const QMap<int, Ticks> before = processorTicks();
    const double spinnerBefore = spinner ? processTicks(spinner) : 0, ownBefore = ownTicks();
    during();
    const QMap<int, Ticks> after = processorTicks();
    const double spun = spinner ? processTicks(spinner) - spinnerBefore : 0, own = ownTicks() - ownBefore;
    const auto busy = [&](int cpu) { return after[cpu].busy - before[cpu].busy; };
    const auto total = [&](int cpu) { return std::max(1.0, after[cpu].total - before[cpu].total); };
    Spell seen;
    // The test's own work is mostly waiting; what there is of it may fall
    // on either processor.
    const double others = busy(two[0]) + busy(two[1]) - spun - own;
    seen.spinnerOnFirst = spun / total(two[0]);
    seen.otherOnFirst = std::max(0.0, busy(two[0]) - spun - own) / total(two[0]);
    seen.otherOnSecond = std::max(0.0, std::min(busy(two[1]), others)) / total(two[1]);
    return seen;
}

}  // namespace

// Two processors, the first kept busy by a spinning program: a busy
// processor is counted busy and a free one free, and work at the lowest
// priority (nice 19, the idle class), which gives way to ours at once, is
// no work that keeps a processor from us. The processors are those the
// machine's other work leaves most idle, and a count is held only over a
// spell in which that work left them alone (which the test measures
// itself); it looks again until each case has had such a spell.
TEST(FreeProcessors, CountsAFreeProcessorFreeABusyOneBusyAndWorkAtTheLowestPriorityFree)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "needs two processors";
    const struct {
        const char* name;
        std::optional<Priority> spinner;
        int free;
    } cases[] = {
        {"nothing runs on either", std::nullopt, 2},
        {"an ordinary program spins on the first", Priority::ordinary, 1},
        {"a program at nice 19 spins on the first", Priority::lowestNice, 2},
        {"a program of the idle class spins on the first", Priority::idleClass, 2},
    };
    // The cases take turns, a spell each, until each has had one that other
    // work left alone.
    bool held[std::size(cases)] = {};
    Spell last[std::size(cases)];
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline
           && std::find(std::begin(held), std::end(held), false) != std::end(held)) {
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            if (held[k])
                continue;
            const auto& c = cases[k];
            SCOPED_TRACE(c.name);
            const QList<int> two = idlestTwo();
            ASSERT_EQ(two.size(), 2);
            ConfinedProcessors confined(two);
            ASSERT_TRUE(confined.confined());
            ASSERT_EQ(FreeProcessors::usable(), 2);
            std::unique_ptr<Spinner> spinner;
            if (c.spinner) {
                spinner = std::make_unique<Spinner>(two[0], *c.spinner);
                ASSERT_TRUE(spinner->started());
            }
            FreeProcessors processors;
            int counted = 0;
            last[k] = measured(two, spinner ? spinner->pid() : 0, [&] {
                processors.restart();
                std::this_thread::sleep_for(spell);  // the spell counted
                counted = processors.count();
            });
            // An ordinary spinner has its processor to itself only where
            // nothing else ran there.
            const bool spun = c.spinner != Priority::ordinary || last[k].spinnerOnFirst >= 1 - quietShare;
            if (!last[k].quiet() || !spun)
                continue;
            EXPECT_EQ(counted, c.free) << "on processors " << two[0] << " and " << two[1];
            held[k] = true;
        }
    }
    for (std::size_t k = 0; k < std::size(cases); ++k)
        EXPECT_TRUE(held[k]) << cases[k].name << ": other work never left two processors alone for "
                             << spell.count() << " ms in " << patience.count() << " s; last spell: "
                             << last[k].otherOnFirst << " and " << last[k].otherOnSecond << " of the two busy with it";
}

// Programs this process ran and waited for are its own work, not other
// programs': once they have ended their processors are free. Counted as
// other work, the tesseract program run between two recognitions left the
// next reading one thread on two idle processors. As above, the processors
// are the idlest two, and a count is held only over a spell that the
// machine's other work left them alone.
TEST(FreeProcessors, ProgramsThisProcessRanAndWaitedForLeaveTheirProcessorsFree)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "needs two processors";
    const auto deadline = std::chrono::steady_clock::now() + patience;
    Spell last;
    bool held = false;
    while (!held && std::chrono::steady_clock::now() < deadline) {
        const QList<int> two = idlestTwo();
        ASSERT_EQ(two.size(), 2);
        ConfinedProcessors confined(two);
        ASSERT_TRUE(confined.confined());
        FreeProcessors processors;
        int counted = 0;
        last = measured(two, 0, [&] {
            processors.restart();
            std::vector<std::unique_ptr<QProcess>> programs;
            for (int i = 0; i < 2; ++i) {
                auto program = std::make_unique<QProcess>();
                program->start(QStringLiteral("timeout"), {QStringLiteral("0.4"), QStringLiteral("/bin/sh"),
                                                           QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
                programs.push_back(std::move(program));
            }
            for (auto& program : programs)
                program->waitForFinished(10000);
            counted = processors.count();
        });
        if (!last.quiet())
            continue;
        EXPECT_EQ(counted, 2) << "two programs run and waited for on processors " << two[0] << " and " << two[1]
                              << " counted as other programs' work";
        held = true;
    }
    EXPECT_TRUE(held) << "other work never left two processors alone in " << patience.count()
                      << " s; last spell: " << last.otherOnFirst << " and " << last.otherOnSecond
                      << " of the two busy with it";
}

// A process whose control group may use one processor's time (a container,
// a desktop's resource slice), or two, counts no more processors than that,
// however many it may run on and however idle they are. The group is made
// for the test in the machine's own hierarchy (root may; CI runs the tests
// as root).
TEST(FreeProcessors, AProcessLimitedByItsControlGroupsQuotaCountsNoMoreProcessorsThanTheQuota)
{
    const int processors = FreeProcessors::usable();
    if (processors < 2)
        GTEST_SKIP() << "needs two processors";
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a control group needs root";
    for (const double quota : {1.0, 1.5, 2.0}) {
        const int expected = std::min(processors, int(std::ceil(quota)));
        if (expected == processors)
            continue;  // the quota leaves every processor
        SCOPED_TRACE(quota);
        ProcessorQuota limited(quota);
        ASSERT_TRUE(limited.made()) << limited.why().toStdString();
        EXPECT_EQ(FreeProcessors::usable(), expected) << "in a group of " << limited.hierarchy().toStdString();
        FreeProcessors free;
        free.restart();
        std::this_thread::sleep_for(spell);  // the spell counted
        EXPECT_LE(free.count(), expected);
    }
}
