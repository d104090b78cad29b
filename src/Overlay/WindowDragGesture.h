#pragma once

#include "Overlay/PointerGesture.h"

class OverlayWindow;

// A press with no tool chosen, or with the space bar held: the capture
// follows the pointer from the first pixel, and its owner is told so that a
// stack of captures moves along.
class WindowDragGesture : public PointerGesture {
public:
    WindowDragGesture(OverlayWindow& overlay, GlobalPoint pointer);

    void move(const Position& position) override;
    void release(QPointF viewPoint) override;
    void cancel() override;

private:
    OverlayWindow& overlay_;
    GlobalPoint startPointer_;
    GlobalPoint startOrigin_;
};
