// How many processors the machine's other work leaves free to the program.
#include "Platform/FreeProcessors.h"

#include "support/ConfinedProcessors.h"
#include "support/TestEnvironment.h"

#include <QProcess>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Other programs that keep each processor this process may use busy: one
// spinning shell a processor (it keeps its parent's processors).
class BusyProcessors {
public:
    explicit BusyProcessors(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto spinner = std::make_unique<QProcess>();
            spinner->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            spinners_.push_back(std::move(spinner));
        }
    }
    ~BusyProcessors()
    {
        for (auto& spinner : spinners_) {
            spinner->kill();
            spinner->waitForFinished();
        }
    }
    bool started()
    {
        for (auto& spinner : spinners_)
            if (!spinner->waitForStarted())
                return false;
        return true;
    }

private:
    std::vector<std::unique_ptr<QProcess>> spinners_;
};

}  // namespace

// Two processors, each kept busy by another program: one is counted free,
// for the thread that asks, never none and never both.
TEST(FreeProcessors, CountsTheProcessorsOtherProgramsLeaveFree)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "needs two processors";
    ConfinedProcessors two(2);
    ASSERT_TRUE(two.confined());
    ASSERT_EQ(FreeProcessors::usable(), 2);

    FreeProcessors processors;
    {
        BusyProcessors busy(2);
        ASSERT_TRUE(busy.started());
        processors.restart();
        int counted = 0;
        EXPECT_TRUE(TestEnvironment::waitFor([&] {
            counted = processors.count();
            return counted == 1;
        })) << counted << " counted free";
    }
}

// Programs this process ran and waited for are its own work, not other
// programs': once they have ended their processors are free. Counted as
// other work, the tesseract program run between two recognitions left the
// next reading one thread on two idle processors.
// Other work on the two processors (tests run beside this one) is rightly
// counted busy, so a spell counts only where the processors were free just
// before and just after it; the test is skipped where they never were.
TEST(FreeProcessors, ProgramsThisProcessRanAndWaitedForLeaveTheirProcessorsFree)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "needs two processors";
    ConfinedProcessors two(2);
    ASSERT_TRUE(two.confined());

    const auto quiet = [] {
        FreeProcessors processors;
        processors.restart();
        std::this_thread::sleep_for(300ms);
        return processors.count() == 2;
    };
    const auto countedAfterTwoPrograms = [] {
        FreeProcessors processors;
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
        return processors.count();
    };
    int quietSpells = 0;
    for (int attempt = 0; attempt < 20 && quietSpells < 3; ++attempt) {
        if (!quiet())
            continue;
        const int counted = countedAfterTwoPrograms();
        if (!quiet())
            continue;
        if (counted == 2)
            return;
        ++quietSpells;
    }
    if (quietSpells == 0)
        GTEST_SKIP() << "other work kept the two processors busy";
    FAIL() << "two programs run and waited for counted as other programs' work in " << quietSpells << " quiet spells";
}
