/*
 * Checks the referral window in two situations. A new window shows dashes and a disabled button
 * until its first counts arrive while the event loop runs, so that test has to wait. After that,
 * updateStats alone sets the labels and decides whether rewards can be claimed, and a claim only
 * raises an alert.
 */
#include "UI/RewardsWindowController.h"
#include "support/ScriptedAlert.h"
#include "support/TestEnvironment.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(RewardsWindow, ShowsZeroCountsHalfASecondAfterItIsBuilt)
{
    RewardsWindowController window;
    EXPECT_EQ(window.windowTitle(), "Referrals & Rewards");
    EXPECT_EQ(window.lifetimeLabel()->text(), "-");
    EXPECT_EQ(window.monthlyLabel()->text(), "-");
    EXPECT_EQ(window.statusLabel()->text(), "Loading statistics…");
    EXPECT_FALSE(window.claimButton()->isEnabled());

    // The asserting form ends the test on a timeout, since the texts below mean nothing while the
    // dashes still stand.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.lifetimeLabel()->text() != "-"; }));
    EXPECT_EQ(window.lifetimeLabel()->text(), "0 confirmed");
    EXPECT_EQ(window.monthlyLabel()->text(), "0 confirmed");
    EXPECT_EQ(window.statusLabel()->text(), "Invite friends to earn rewards.");
    EXPECT_FALSE(window.claimButton()->isEnabled());

    // Every text fits the window.
    window.show();
    for (const QWidget* child : window.findChildren<QWidget*>())
        EXPECT_LE(child->sizeHint().width(), window.width()) << child->metaObject()->className();
}

TEST(RewardsWindow, TheClaimButtonNeedsTwoReferralsAndOnlyAnnouncesRewards)
{
    ScriptedAlert alerts;
    RewardsWindowController window;
    const struct {
        int lifetime, monthly;
        bool enabled;
    } table[] = {{1, 1, false}, {2, 0, true}, {0, 2, true}, {0, 0, false}, {7, 3, true}};
    for (const auto& row : table) {
        window.updateStats(row.lifetime, row.monthly);
        // The two counts are not added up: 1 and 1 leave the button disabled, while a 2 in either
        // place enables it.
        EXPECT_EQ(window.claimButton()->isEnabled(), row.enabled) << row.lifetime << "," << row.monthly;
        EXPECT_EQ(window.lifetimeLabel()->text(), QString::number(row.lifetime) + " confirmed");
    }
    window.updateStats(2, 2);
    window.claimButton()->click();
    // Asserted rather than expected, because last() needs a recorded alert.
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts.last().messageText, "Coming Soon");
    EXPECT_EQ(alerts.last().informativeText, "Rewards will be available in a future version.");
    EXPECT_EQ(window.lifetimeLabel()->text(), "2 confirmed");
    EXPECT_TRUE(window.claimButton()->isEnabled());
}
