/*
 * Exercises the flow that asks for the screen recording permission, sends the user to the
 * settings, and polls until the grant is seen or the time runs out. A test that reaches the alert
 * sets its answer before making the request, because the alert is answered during that call.
 * Requests that are already granted or cancelled end inside the call; the others need the event
 * loop, which the waiting helpers give them. Counters record each outcome, so a test can show that
 * a request ended once, or that a replaced or destroyed one stayed silent.
 */
#include "Utilities/PermissionRecoveryCoordinator.h"

#include "support/FakePermissionSource.h"
#include "support/ScriptedAlert.h"
#include "Utilities/PermissionManager.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Answers are button positions: "Open Settings" is the first button of the alert, hence 0.
constexpr int kOpenSettings = 0;
constexpr int kCancel = 1;

// Member order matters: the coordinator uses the source, alerts and permissions, so it is declared
// after them and destroyed before them. It is held by pointer so that a test can replace it or
// destroy it in the middle of a poll.
class PermissionRecoveryTest : public ::testing::Test {
protected:
    FakePermissionSource source;
    ScriptedAlert alerts;
    PermissionManager permissions{&source, &alerts};
    std::unique_ptr<PermissionRecoveryCoordinator> coordinator =
        std::make_unique<PermissionRecoveryCoordinator>(permissions, &alerts, std::chrono::milliseconds(20));
    int recovered = 0;
    int failed = 0;

    // The first link works, so one trip to the settings leaves exactly one entry in openedLinks.
    void SetUp() override { source.acceptedLinks = {PermissionManager::screenRecordingSettingsLinks()[0]}; }

    // The time-out is in seconds and may be a fraction: 0.3 means 300 ms, room for about fifteen
    // polls of 20 ms.
    void request(double timeout)
    {
        coordinator->recoverScreenRecordingPermission(timeout, [this] { ++recovered; }, [this] { ++failed; });
    }

};

}  // namespace

TEST_F(PermissionRecoveryTest, AlreadyGrantedRecoversAtOnceWithoutAlert)
{
    source.screenRecording = true;
    request(60);
    // There is no wait before this check, so the callback must have run before the request
    // returned.
    EXPECT_EQ(recovered, 1);
    EXPECT_EQ(alerts.count(), 0);
    EXPECT_FALSE(coordinator->isPolling());
}

TEST_F(PermissionRecoveryTest, CancelFailsAtOnceWithNothingScheduled)
{
    alerts.answer(kCancel);
    request(60);
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(coordinator->isPolling());
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts.last().messageText, "Screen Recording Permission Required");
    EXPECT_EQ(alerts.last().buttons.first(), "Open Settings");
    EXPECT_TRUE(source.openedLinks.isEmpty());
}

TEST_F(PermissionRecoveryTest, APollFindsTheGrantAndRecoversOnce)
{
    alerts.answer(kOpenSettings);
    request(60);
    EXPECT_EQ(source.openedLinks.size(), 1);
    EXPECT_TRUE(coordinator->isPolling());

    source.screenRecording = true;
    ASSERT_TRUE(TestEnvironment::waitFor([this] { return recovered == 1; }));
    // 100 ms covers about five poll intervals, enough for a timer left running to report a second
    // time.
    EXPECT_TRUE(TestEnvironment::staysFalseFor([this] { return recovered > 1 || failed > 0; }, std::chrono::milliseconds(100)));
    EXPECT_EQ(recovered, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(coordinator->isPolling());
    EXPECT_EQ(alerts.count(), 1);  // no time-out alert afterwards
}

TEST_F(PermissionRecoveryTest, TimeOutShowsWholeSecondsThenFails)
{
    alerts.answer(kOpenSettings);
    // The message gives whole seconds, so 0.3 is shown as 0.
    request(0.3);
    ASSERT_TRUE(TestEnvironment::waitFor([this] { return failed == 1; }));
    // The first alert asked for the permission, the second reports the time-out.
    ASSERT_EQ(alerts.count(), 2);
    EXPECT_EQ(alerts.last().messageText, "Permission Not Granted Yet");
    EXPECT_EQ(alerts.last().informativeText,
              "Pelloquin could not detect Screen Recording permission within 0 seconds. "
              "You can retry capture after granting access.");
    EXPECT_FALSE(coordinator->isPolling());
    // Polling asks the source for the permission, so a count that stands still for about five
    // intervals shows that no tick is left.
    const int queries = source.screenRecordingQueries;
    EXPECT_TRUE(TestEnvironment::staysFalseFor([&] { return source.screenRecordingQueries != queries; }, std::chrono::milliseconds(100)))
        << "a tick after the time-out";
    EXPECT_EQ(recovered, 0);
}

TEST_F(PermissionRecoveryTest, AGrantJustBeforeTheTimeOutStillRecovers)
{
    // The poll interval is longer than the time-out: no tick ever sees the
    // grant, only the time-out's last look does.
    coordinator = std::make_unique<PermissionRecoveryCoordinator>(permissions, &alerts, std::chrono::seconds(10));
    alerts.answer(kOpenSettings);
    request(0.2);
    source.screenRecording = true;
    // Waiting for either counter ends the wait at once on a wrong outcome too, and the checks
    // below tell which one it was.
    ASSERT_TRUE(TestEnvironment::waitFor([this] { return recovered + failed > 0; }));
    EXPECT_EQ(recovered, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(alerts.count(), 1);
}

TEST_F(PermissionRecoveryTest, ALaterRequestReplacesTheEarlierPoll)
{
    // The first request gets counters of its own, so that its callbacks cannot be mistaken for
    // those of the later requests, which use the fixture's.
    int firstRecovered = 0;
    int firstFailed = 0;
    alerts.answer(kOpenSettings);
    coordinator->recoverScreenRecordingPermission(0.3, [&] { ++firstRecovered; }, [&] { ++firstFailed; });

    // A second request answered with cancel leaves the first poll running.
    alerts.answer(kCancel);
    request(60);
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(coordinator->isPolling());

    // One that reaches "Open Settings" ends the first request silently.
    alerts.answer(kOpenSettings);
    request(60);
    source.screenRecording = true;
    ASSERT_TRUE(TestEnvironment::waitFor([this] { return recovered == 1; }));
    // 400 ms outlasts the first request's time-out of 0.3 seconds, so a timer it left behind would
    // show up here.
    EXPECT_TRUE(TestEnvironment::staysFalseFor([&] { return firstRecovered + firstFailed > 0; }, std::chrono::milliseconds(400)));
    EXPECT_EQ(firstRecovered, 0);
    EXPECT_EQ(firstFailed, 0);
}

TEST_F(PermissionRecoveryTest, DestroyedWhilePollingRunsNoCallback)
{
    alerts.answer(kOpenSettings);
    request(0.1);
    coordinator.reset();
    source.screenRecording = true;
    // 250 ms spans both the 0.1 second time-out and several polls. With the permission now
    // granted, a timer that outlived the coordinator would raise a counter.
    EXPECT_TRUE(TestEnvironment::staysFalseFor([this] { return recovered + failed > 0; }, std::chrono::milliseconds(250)));
    EXPECT_EQ(recovered, 0);
    EXPECT_EQ(failed, 0);
}
