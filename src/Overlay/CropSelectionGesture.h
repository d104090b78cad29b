#pragma once

#include "Overlay/PointerGesture.h"

#include <memory>

class OverlayWindow;
class ShapeLayer;

// A press in crop mode: a translucent rectangle with a dashed outline follows
// the pointer, and the release cuts the capture down to it. A drag shorter
// than ten points crops nothing.
class CropSelectionGesture : public PointerGesture {
public:
    CropSelectionGesture(OverlayWindow& overlay, QPointF viewPoint);
    ~CropSelectionGesture() override;

    void move(const Position& position) override;
    void release(QPointF viewPoint) override;
    // Takes the rectangle away without cropping.
    void cancel() override;

private:
    void removeSelection();

    OverlayWindow& overlay_;
    QPointF start_;
    std::shared_ptr<ShapeLayer> selection_;
};
