#pragma once

#include "Overlay/PointerGesture.h"

class OverlayWindow;

// A press with the eraser: the stroke under the release goes. Dragging
// across strokes erases nothing on the way.
class EraserGesture : public PointerGesture {
public:
    explicit EraserGesture(OverlayWindow& overlay);

    void move(const Position& position) override;
    void release(QPointF viewPoint) override;
    void cancel() override;

private:
    OverlayWindow& overlay_;
};
