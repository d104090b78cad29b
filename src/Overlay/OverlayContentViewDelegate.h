#pragma once

#include <QPointF>

class OverlayContentView;
class QMouseEvent;

// What a capture's content view reports to its overlay. Points are the view's
// own points: origin at its lower-left corner, y up.
class OverlayContentViewDelegate {
public:
    virtual ~OverlayContentViewDelegate() = default;

    // A release that is a single click (not after a drag), unless the overlay is locked.
    virtual void overlayViewDidReceiveClick(OverlayContentView* view) = 0;
    // A release that completes a double click.
    virtual void overlayViewDidReceiveDoubleClick(OverlayContentView* view) = 0;
    // Every left press not taken by colour sampling.
    virtual void overlayViewMouseDown(OverlayContentView* view, QPointF point, const QMouseEvent& event) = 0;
    // Every left release, before any click is interpreted.
    virtual void overlayViewMouseUp(OverlayContentView* view, QPointF point) = 0;
    // Every left drag step.
    virtual void overlayViewMouseDragged(OverlayContentView* view, QPointF point, const QMouseEvent& event) = 0;
    // Every right press.
    virtual void overlayViewDidReceiveRightClick(OverlayContentView* view, QPointF point) = 0;
    // After the view changed size.
    virtual void overlayViewDidLayout(OverlayContentView* view) = 0;
};
