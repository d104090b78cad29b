#pragma once

#include <QString>

// Where the program learns whether it may read the screen and whether it is
// trusted for accessibility, and how it asks the system for either. X11 has
// no such permissions (SystemPermissionSource grants both on xcb); tests
// install a FakePermissionSource that can refuse, so the recovery flow runs.
class PermissionSource {
public:
    virtual ~PermissionSource();

    virtual bool screenRecordingGranted() = 0;   // asks without prompting
    virtual bool accessibilityTrusted() = 0;     // asks without prompting
    virtual void requestScreenRecording() = 0;   // may prompt; the answer comes from asking again
    virtual void requestAccessibility() = 0;     // may prompt; the answer comes from asking again

    // Whether this desktop has settings panes where the user grants these
    // permissions. Without them, opening a pane tells the user that nothing
    // needs granting.
    virtual bool hasSettingsPanes() = 0;
    // Opens one settings link; false when the desktop does not accept it.
    virtual bool openSettingsLink(const QString& link) = 0;

    static PermissionSource& shared();
    // Installs `source` (nullptr restores the real one); returns the previous.
    static PermissionSource* setShared(PermissionSource* source);
};
