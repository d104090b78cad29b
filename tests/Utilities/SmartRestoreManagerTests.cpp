// Pins of captures to applications, and the visibility checks that
// application activations start.
#include "Utilities/SmartRestoreManager.h"

#include "Core/AppNotifications.h"
#include "Core/AppSettings.h"
#include "Platform/PreferencesStore.h"
#include "support/FakeFrontmostApplication.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Joins a manager to settings in a temporary directory, a fake frontmost application and the
// notifications object. Tests drive it through frontmost_ and read checks_, which lists the
// identifiers of the requested visibility checks in order. The manager is declared after the three
// objects it is given, so they exist before it and outlive it.
class SmartRestoreManagerTest : public ::testing::Test {
protected:
    SmartRestoreManagerTest()
    {
        // Sender and receiver live in the same thread, so the slot runs during the emit and
        // checks_ is up to date as soon as activate() or pinOverlay() returns, with no event loop.
        QObject::connect(&notifications_, &AppNotifications::smartRestoreCheckVisibility, &notifications_,
                         [this](const QString& id) { checks_.append(id); });
    }

    QTemporaryDir dir_;
    PreferencesStore store_{dir_.path() + "/preferences.json"};
    AppSettings settings_{store_};
    AppNotifications notifications_;
    FakeFrontmostApplication frontmost_;
    SmartRestoreManager manager_{frontmost_, settings_, notifications_};
    QStringList checks_;
    const QUuid capture_ = QUuid::createUuid();
};

}  // namespace

TEST_F(SmartRestoreManagerTest, PinsAreASetPerCaptureAndAnEmptySetIsNoPin)
{
    EXPECT_FALSE(manager_.isPinned(capture_));
    manager_.pinOverlay(capture_, "XTerm");
    // The repeated pin adds nothing, which is why a single unpin further down is enough to remove
    // XTerm.
    manager_.pinOverlay(capture_, "XTerm");
    manager_.pinOverlay(capture_, "firefox");
    EXPECT_EQ(manager_.getPinnedApps(capture_), (QSet<QString>{"XTerm", "firefox"}));

    manager_.unpinOverlay(capture_, "Gimp");  // not pinned: nothing changes
    manager_.unpinOverlay(capture_, "XTerm");
    EXPECT_TRUE(manager_.isPinned(capture_));
    // Removing the last application ends the pin itself, so isPinned() turns false without a call
    // to clearPins().
    manager_.unpinOverlay(capture_, "firefox");
    EXPECT_FALSE(manager_.isPinned(capture_));
    EXPECT_TRUE(manager_.getPinnedApps(capture_).isEmpty());

    manager_.pinOverlay(capture_, "XTerm");
    manager_.clearPins(capture_);
    EXPECT_FALSE(manager_.isPinned(capture_));
    EXPECT_FALSE(manager_.isPinned(QUuid::createUuid()));
}

TEST_F(SmartRestoreManagerTest, ActivationsAreCheckedOnlyWhileSwitchedOn)
{
    EXPECT_FALSE(manager_.isEnabled());  // registered off
    frontmost_.activate("XTerm");
    EXPECT_TRUE(checks_.isEmpty());

    manager_.setEnabled(true);
    // The switch is written to the settings, not just held in the manager.
    EXPECT_TRUE(settings_.smartRestoreEnabled());
    frontmost_.activate("XTerm");
    frontmost_.activate("firefox");
    // Two entries, not three: the activation made while switched off is not caught up on, and
    // switching on starts no check of its own.
    EXPECT_EQ(checks_, (QStringList{"XTerm", "firefox"}));
}

TEST_F(SmartRestoreManagerTest, OurOwnActivationsHideNothing)
{
    manager_.setEnabled(true);
    frontmost_.activate("XTerm");
    // The second argument marks the activation as our own. A check against this name would match
    // no pin such as XTerm, so shouldShow() would answer that the capture just clicked is to be
    // hidden.
    frontmost_.activate("Pelloquin", true);  // the user clicked a capture or opened its menu
    EXPECT_EQ(checks_, QStringList{"XTerm"});
}

TEST_F(SmartRestoreManagerTest, PinningRechecksAgainstTheApplicationTheUserCameFrom)
{
    manager_.setEnabled(true);
    frontmost_.clear();
    manager_.pinOverlay(capture_, "XTerm");  // nothing frontmost: no check
    EXPECT_TRUE(checks_.isEmpty());

    frontmost_.activate("firefox");
    // The activation itself has just added a check; clearing it leaves only what the pin causes.
    checks_.clear();
    manager_.pinOverlay(capture_, "XTerm");
    // The check names the frontmost application, firefox, and not XTerm, which was pinned. It also
    // happens although XTerm was pinned before.
    EXPECT_EQ(checks_, QStringList{"firefox"});

    // Pinned from the capture's own menu while that is active.
    frontmost_.activate("Pelloquin", true);
    checks_.clear();
    manager_.pinOverlay(capture_, "Gimp");
    // Our own application is active now, so the check goes to firefox, the last one in front that
    // was not ours.
    EXPECT_EQ(checks_, QStringList{"firefox"});

    // Unpinning and clearing re-check nothing.
    checks_.clear();
    manager_.unpinOverlay(capture_, "Gimp");
    manager_.clearPins(capture_);
    EXPECT_TRUE(checks_.isEmpty());
}

// The rule is a static function of the pins and one identifier, so it needs neither the fixture
// nor the switch.
TEST(SmartRestoreVisibility, ACaptureIsShownExactlyForItsPinnedApplications)
{
    const QSet<QString> pins{"XTerm", "firefox"};
    EXPECT_TRUE(SmartRestoreManager::shouldShow(pins, "XTerm"));
    EXPECT_TRUE(SmartRestoreManager::shouldShow(pins, "firefox"));
    EXPECT_FALSE(SmartRestoreManager::shouldShow(pins, "xterm"));  // identifiers are exact
    EXPECT_FALSE(SmartRestoreManager::shouldShow(pins, "Gimp"));
}
