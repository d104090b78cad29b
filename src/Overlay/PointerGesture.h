#pragma once

#include "Platform/GlobalGeometry.h"

#include <QPointF>

// What a left press on a pinned capture turned into: a window drag, a stroke,
// an erase, the crop rubber band or an edge trim. The window chooses one at
// the press and holds it until the button comes up; it carries everything
// the drag steps and the release need, so those steps only hand the pointer
// on instead of re-reading the window's modes (which may change meanwhile).
class PointerGesture {
public:
    // Where the pointer is: in the content view's points (origin at its
    // lower-left corner, y up) and on the desktop (global points, y up).
    struct Position {
        QPointF view;
        GlobalPoint global;
    };

    virtual ~PointerGesture() = default;

    // A drag step while the button is down.
    virtual void move(const Position& position) = 0;
    // The button came up at `viewPoint`; the gesture is done after this.
    virtual void release(QPointF viewPoint) = 0;
    // The release will not reach the gesture (another press came first, its
    // mode ended, the capture goes): it ends without the release's own step
    // and leaves nothing half-shown.
    virtual void cancel() = 0;
};
