#pragma once

#include "Annotation/Tools/AnnotationTool.h"

// Draws blur strokes: a container as large as the annotation layer holding
// one rounded patch over the bounding box of the stroke's points. The patch
// shows the capture under it blurred, with no fill of its own; only where
// there is no capture image to blur does it show translucent gray.
class BlurTool : public AnnotationTool {
public:
    static constexpr double kCornerRadius = 4;

    ToolType toolType() const override { return ToolType::blur; }
    std::shared_ptr<Layer> createLayer(const Stroke& stroke, const QRectF& rect, double zoom,
                                       const QImage& backgroundImage) const override;
    void rebuildLayer(Layer& layer, const Stroke& stroke, const QRectF& rect, double zoom,
                      const QImage& backgroundImage) const override;

private:
    std::shared_ptr<Layer> makePatch(const Stroke& stroke, const QRectF& rect, const QImage& backgroundImage,
                                     bool logFailures) const;
};
