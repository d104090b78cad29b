#pragma once

#include "Platform/PermissionSource.h"

// The desktop's own answer. An X11 client may read the screen and is never
// asked to trust itself for accessibility, so on xcb both are granted; on any
// other platform (offscreen, Wayland) the screen cannot be read through us.
class SystemPermissionSource : public PermissionSource {
public:
    bool screenRecordingGranted() override;
    bool accessibilityTrusted() override;
    void requestScreenRecording() override {}
    void requestAccessibility() override {}
    bool hasSettingsPanes() override { return false; }
    bool openSettingsLink(const QString&) override { return false; }
};
