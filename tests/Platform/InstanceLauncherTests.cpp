/*
 * Checks how a new instance is told to wait for an old one: the option text and its parsing back
 * to a pid, the wait on a real child process, and the result of a launch that cannot start. A pid
 * of 0 stands for nothing to wait for, in the parser as in the wait.
 */
#include "Platform/InstanceLauncher.h"

#include "support/TestEnvironment.h"

#include <QProcess>

#include <csignal>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(InstanceLauncher, TheWaitOptionNamesThePidAndNothingElse)
{
    EXPECT_EQ(InstanceLauncher::waitOption(4321), QStringLiteral("--after-exit-of=4321"));
    const struct {
        QStringList arguments;
        qint64 pid;
    } cases[] = {
        {{}, 0},
        {{"pelloquin://open-settings"}, 0},
        {{"--after-exit-of=4321"}, 4321},
        {{"pelloquin://capture", "--after-exit-of=77"}, 77},
        {{"--after-exit-of="}, 0},
        {{"--after-exit-of=abc"}, 0},
        {{"--after-exit-of=-5"}, 0},
        {{"--after-exit-of=0"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(InstanceLauncher::pidToWaitFor(c.arguments), c.pid);
    }
}

TEST(InstanceLauncher, WaitsUntilTheProcessHasExitedEvenBeforeItIsReaped)
{
    QProcess sleeper;
    // Thirty seconds far outlasts the 100 ms wait, so that wait can end only by its timeout.
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted());
    const qint64 pid = sleeper.processId();
    EXPECT_FALSE(InstanceLauncher::waitForExitOf(pid, 100ms)) << "a running process is waited for";

    // Killed but not yet collected by its parent: it has gone all the same.
    ::kill(pid_t(pid), SIGKILL);
    EXPECT_TRUE(InstanceLauncher::waitForExitOf(pid, 5s));
    // This collects the child, so its pid is gone and even a wait of 0 ms must succeed.
    sleeper.waitForFinished();
    EXPECT_TRUE(InstanceLauncher::waitForExitOf(pid, 0ms));
    EXPECT_TRUE(InstanceLauncher::waitForExitOf(0, 0ms));
}

TEST(InstanceLauncher, AProgramThatCannotBeStartedIsReportedAsNoLaunch)
{
    ProcessInstanceLauncher missing(TestEnvironment::homePath() + QStringLiteral("/no-such-program"));
    EXPECT_EQ(missing.launchAfterExit(1), std::nullopt);
    ProcessInstanceLauncher unnamed{QString()};
    EXPECT_EQ(unnamed.launchAfterExit(1), std::nullopt);
}
