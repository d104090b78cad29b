#pragma once

#include "Annotation/Tools/PenTool.h"

// Draws highlighter strokes as pen lines: the stroke's colour at its opacity
// over the capture, like any other line. No multiply: multiplied over a dark
// capture the colour vanishes (yellow over #1E1E1E stays #1E1E1E-dark).
class HighlighterTool : public AnnotationTool {
public:
    ToolType toolType() const override { return ToolType::highlighter; }
    std::shared_ptr<Layer> createLayer(const Stroke& stroke, const QRectF& rect, double zoom,
                                       const QImage& backgroundImage) const override;
    void rebuildLayer(Layer& layer, const Stroke& stroke, const QRectF& rect, double zoom,
                      const QImage& backgroundImage) const override;

private:
    PenTool m_penTool;
};
