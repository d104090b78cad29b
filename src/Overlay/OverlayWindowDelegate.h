#pragma once

#include "Platform/GlobalGeometry.h"

class OverlayWindow;

// What a pinned capture asks of its owner (the application controller). The
// overlay never closes itself on a user's request: it asks here, and the owner
// decides (it may first ask whether to save). The overlay holds its owner
// weakly: an owner that is a QObject is forgotten once it is destroyed, and a
// request made while no owner is set is dropped.
class OverlayWindowDelegate {
public:
    virtual ~OverlayWindowDelegate() = default;

    // The user asked to close the capture (a click or double click, as the
    // close-click preference names, or the context menu's Close).
    virtual void overlayWindowDidRequestClose(OverlayWindow* overlay) = 0;
    // Asks for a new capture with the owner's default delay.
    virtual void overlayWindowDidRequestNewCapture(OverlayWindow* overlay) = 0;
    // A manual window drag moved the window; `delta` (global points, y up) is
    // cumulative since the drag began, not a step.
    virtual void overlayWindowDidMove(OverlayWindow* overlay, GlobalPoint delta) = 0;
    // A manual window drag began; the overlay has recorded where it started.
    virtual void overlayWindowDidStartDrag(OverlayWindow* overlay) = 0;

    // The user pressed or dragged on this capture: it becomes the current one
    // for menu and hotkey commands. Optional for owners that keep no such note.
    virtual void overlayWindowWasTouched(OverlayWindow* /*overlay*/) {}
    // The user hid the capture from its own menu; the owner's menus that
    // count hidden captures follow.
    virtual void overlayWindowWasHidden(OverlayWindow* /*overlay*/) {}
};
