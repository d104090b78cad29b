#pragma once

#include "Annotation/Tools/PenTool.h"

// Draws highlighter strokes as pen lines laid on with multiply, so the
// capture's dark text stays dark under the colour instead of being washed
// out; colour, width and opacity come from the stroke.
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
