#pragma once

#include "Overlay/PointerGesture.h"

class OverlayWindow;

// A press with a drawing tool (pen, highlighter, blur, ...): the shared tool
// state grows the stroke, the annotation layer previews it, and the release
// adds it to the capture. Drawing is never a click, however short the stroke.
class StrokeGesture : public PointerGesture {
public:
    StrokeGesture(OverlayWindow& overlay, QPointF viewPoint);

    void move(const Position& position) override;
    void release(QPointF viewPoint) override;
    // What was drawn so far is kept: it is the user's work.
    void cancel() override;

private:
    void finish();

    OverlayWindow& overlay_;
};
