#pragma once

#include "Overlay/OverlayWindowDelegate.h"

// The owner of a capture window in tests that only ask how often the window
// asked to be closed or reported a touch.
class CountingOverlayOwner : public OverlayWindowDelegate {
public:
    int closes = 0;
    int touches = 0;
    void overlayWindowDidRequestClose(OverlayWindow*) override { ++closes; }
    void overlayWindowDidRequestNewCapture(OverlayWindow*) override {}
    void overlayWindowDidMove(OverlayWindow*, GlobalPoint) override {}
    void overlayWindowDidStartDrag(OverlayWindow*) override {}
    void overlayWindowWasTouched(OverlayWindow*) override { ++touches; }
};
