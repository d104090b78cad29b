/*
 * Checks PermissionManager against a fake permission source and a scripted alert, so that grants,
 * working links and user messages are all under the test's control. A test sets flags and accepted
 * links on the source, calls the manager, then reads back the recorded requests, opened links and
 * alerts. Screen recording alone decides whether the required permissions are there, while the
 * full status also counts accessibility. Settings links are tried in list order, and an alert
 * takes their place where there are no settings panes.
 */
#include "Utilities/PermissionManager.h"

#include "support/FakePermissionSource.h"
#include "support/ScriptedAlert.h"

#include <gtest/gtest.h>

TEST(PermissionManager, ScreenRecordingAloneIsWhatIsRequired)
{
    FakePermissionSource source;
    ScriptedAlert alerts;
    PermissionManager permissions(&source, &alerts);

    // The four rows are every combination of the two grants. Screen recording without
    // accessibility gives required but not all; accessibility without screen recording gives
    // neither.
    const struct {
        bool screen;
        bool accessibility;
        bool required;
        bool all;
    } cases[] = {{true, false, true, false}, {false, true, false, false}, {true, true, true, true},
                 {false, false, false, false}};
    // One manager serves all rows, so it has to ask the source each time: an answer kept from the
    // first row would fail the second.
    for (const auto& c : cases) {
        source.screenRecording = c.screen;
        source.accessibility = c.accessibility;
        const PermissionManager::PermissionStatus status = permissions.checkAllPermissions();
        EXPECT_EQ(status.screenRecording, c.screen);
        EXPECT_EQ(status.accessibility, c.accessibility);
        EXPECT_EQ(status.allGranted(), c.all);
        EXPECT_EQ(permissions.allRequiredPermissionsGranted(), c.required);
    }
}

TEST(PermissionManager, RequestsOpenTheFirstSettingsLinkThatWorks)
{
    FakePermissionSource source;
    ScriptedAlert alerts;
    PermissionManager permissions(&source, &alerts);
    const QStringList screenLinks = PermissionManager::screenRecordingSettingsLinks();
    // Stops the test here if the list is shorter, since the elements are indexed below.
    ASSERT_EQ(screenLinks.size(), 3);
    EXPECT_EQ(screenLinks[0],
              "x-apple.systempreferences:com.apple.settings.PrivacySecurity.extension?Privacy_ScreenCapture");
    EXPECT_EQ(screenLinks[2], "x-apple.systempreferences:com.apple.preference.security");

    // Already granted: nothing is requested or opened.
    source.screenRecording = true;
    permissions.requestScreenRecordingPermission();
    EXPECT_EQ(source.screenRecordingRequests, 0);
    EXPECT_TRUE(source.openedLinks.isEmpty());

    // Missing: the request is made, then links are tried until one opens.
    source.screenRecording = false;
    // Only the second link is accepted. The first is tried and refused, the second opens, and the
    // third must not be tried; refused links are recorded as well.
    source.acceptedLinks = {screenLinks[1]};
    permissions.requestScreenRecordingPermission();
    EXPECT_EQ(source.screenRecordingRequests, 1);
    EXPECT_EQ(source.openedLinks, (QStringList{screenLinks[0], screenLinks[1]}));

    // Accessibility is requested and its pane opened even when trusted.
    source.openedLinks.clear();
    source.accessibility = true;
    source.acceptedLinks = {PermissionManager::accessibilitySettingsLinks()[0]};
    permissions.requestAccessibilityPermission();
    EXPECT_EQ(source.accessibilityRequests, 1);
    EXPECT_EQ(source.openedLinks, QStringList{PermissionManager::accessibilitySettingsLinks()[0]});

    // No link works: all three are tried and the call returns normally.
    source.openedLinks.clear();
    source.acceptedLinks.clear();
    permissions.openAccessibilitySettings();
    // Comparing with the whole list checks the order of the attempts as well as their number.
    EXPECT_EQ(source.openedLinks, PermissionManager::accessibilitySettingsLinks());
    EXPECT_EQ(alerts.count(), 0);
}

TEST(PermissionManager, WithoutSettingsPanesTheUserIsToldNothingNeedsGranting)
{
    FakePermissionSource source;
    // With this off the manager must not try a single link, and one informational alert naming the
    // permission is shown instead.
    source.settingsPanes = false;
    ScriptedAlert alerts;
    PermissionManager permissions(&source, &alerts);

    permissions.openScreenRecordingSettings();
    EXPECT_TRUE(source.openedLinks.isEmpty());
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts.last().style, Alert::Style::Informational);
    EXPECT_TRUE(alerts.last().informativeText.contains("Screen Recording"));
}
