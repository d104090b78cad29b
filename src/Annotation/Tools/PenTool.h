#pragma once

#include "Annotation/Tools/AnnotationTool.h"

class ShapeLayer;

// Draws pen strokes as one smoothed, round-capped line.
class PenTool : public AnnotationTool {
public:
    ToolType toolType() const override { return ToolType::pen; }
    std::shared_ptr<Layer> createLayer(const Stroke& stroke, const QRectF& rect, double zoom,
                                       const QImage& backgroundImage) const override;
    // Updates the line width and path only; colour and opacity stay as made.
    void rebuildLayer(Layer& layer, const Stroke& stroke, const QRectF& rect, double zoom,
                      const QImage& backgroundImage) const override;

private:
    std::shared_ptr<ShapeLayer> createShapeLayer(const Stroke& stroke, const QRectF& rect, double zoom) const;
    void rebuildShapeLayer(ShapeLayer& layer, const Stroke& stroke, const QRectF& rect, double zoom) const;
};
