#pragma once

// What the settings window asks of the application: the two changes that are
// more than a stored preference. Implemented by the application controller.
class PreferencesWindowDelegate {
public:
    virtual ~PreferencesWindowDelegate() = default;
    // The Dock switch was turned to `showInDock`, which differs from the
    // stored preference: store it and show or hide the taskbar window.
    virtual void preferencesDidToggleShowInDock(bool showInDock) = 0;
    // The user chose "Restart Now" after a language change: quit as usual
    // and start again once the quit is certain.
    virtual void preferencesDidRequestRestart() = 0;
};
