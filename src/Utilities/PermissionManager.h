#pragma once

#include <QStringList>

class Alert;
class PermissionSource;

// The one place that asks the desktop about screen recording and
// accessibility, asks for them, and opens the settings where they are granted.
// It keeps no state: every answer is fresh.
class PermissionManager {
public:
    struct PermissionStatus {
        bool screenRecording = false;
        bool accessibility = false;

        bool allGranted() const { return screenRecording && accessibility; }
        // Accessibility is shown and requested, but never required.
        bool minimumRequiredGranted() const { return screenRecording; }
    };

    static PermissionManager& shared();

    // For tests: answers from `source` and shows alerts through `alert`
    // instead of the shared ones (nullptr keeps the shared one, read at each call).
    explicit PermissionManager(PermissionSource* source = nullptr, Alert* alert = nullptr);

    bool hasScreenRecordingPermission();
    bool hasAccessibilityPermission();
    PermissionStatus checkAllPermissions();
    bool allRequiredPermissionsGranted();

    void requestScreenRecordingPermission();
    void openScreenRecordingSettings();
    void requestAccessibilityPermission();
    void openAccessibilitySettings();
    void checkAndPromptForScreenRecording();

    // The settings links, tried in this order.
    static const QStringList& screenRecordingSettingsLinks();
    static const QStringList& accessibilitySettingsLinks();

private:
    PermissionSource& source() const;
    Alert& alert() const;
    // `permissionName` is for the log, `permissionKey` names it to the user.
    void openFirstAvailableSettingsURL(const QStringList& links, const QString& permissionName, const QString& permissionKey);

    PermissionSource* source_;
    Alert* alert_;
};
