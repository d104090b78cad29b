#pragma once

#include <QList>

#include <cstdint>

// Minimises the windows of every other program on the desktop and brings
// them back, as a desktop's "Hide Others" and "Show All" do. This base does
// nothing (desktops without window management); the X11 one works through
// the window manager.
class OtherApplicationsHider {
public:
    virtual ~OtherApplicationsHider() = default;

    static OtherApplicationsHider& shared();  // the X11 one on X11

    // Minimises the ordinary windows of other programs; how many it minimised.
    virtual int hideOthers() { return 0; }
    // Restores the windows the last hideOthers() minimised that still exist.
    virtual void showAll() {}
    // Whether there are windows of ours to bring back.
    virtual bool hasHiddenWindows() const { return false; }
};
