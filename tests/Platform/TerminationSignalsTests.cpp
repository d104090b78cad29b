// SIGTERM and its kin arrive as a Qt signal in the event loop instead of
// ending the process on the spot.
#include "Platform/TerminationSignals.h"

#include "support/TestEnvironment.h"

#include <csignal>
#include <gtest/gtest.h>

TEST(TerminationSignals, ArriveInTheEventLoop)
{
    TerminationSignals termination;
    QList<int> received;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, [&](int number) { received << number; });
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
        std::raise(number);
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return received.contains(number); })) << number;
    }
    EXPECT_EQ(received, (QList<int>{SIGTERM, SIGHUP, SIGINT}));
}
