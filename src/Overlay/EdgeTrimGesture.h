#pragma once

#include "Annotation/Stroke.h"
#include "Overlay/CropEdge.h"
#include "Overlay/OverlayWindow.h"
#include "Overlay/PointerGesture.h"

#include <QList>

// A drag on one of the edge bars in crop mode: that side of the capture
// follows the pointer, always measured from where the drag began, so the
// trim never gathers rounding steps. The strokes are re-expressed at each
// step from those of the drag's start.
class EdgeTrimGesture : public PointerGesture {
public:
    EdgeTrimGesture(OverlayWindow& overlay, CropEdge edge, GlobalPoint pointer);

    CropEdge edge() const { return edge_; }
    const OverlayWindow::CropAnchorState& anchor() const { return anchor_; }
    // The side follows the pointer at `pointer` (global points, y up).
    void trimTo(GlobalPoint pointer);

    void move(const Position& position) override;
    // The last accepted step stands.
    void release(QPointF viewPoint) override;
    void cancel() override;

private:
    OverlayWindow& overlay_;
    const CropEdge edge_;
    OverlayWindow::CropAnchorState anchor_;
    QList<Stroke> anchorStrokes_;  // the capture's strokes when the drag began
};
