#pragma once

#include "Annotation/Tools/PenTool.h"

// Eraser strokes are never kept (a release erases the stroke under it); one
// that arrives anyway is drawn as a pen line.
class EraserTool : public AnnotationTool {
public:
    ToolType toolType() const override { return ToolType::eraser; }
    std::shared_ptr<Layer> createLayer(const Stroke& stroke, const QRectF& rect, double zoom,
                                       const QImage& backgroundImage) const override
    {
        return m_penTool.createLayer(stroke, rect, zoom, backgroundImage);
    }
    void rebuildLayer(Layer& layer, const Stroke& stroke, const QRectF& rect, double zoom,
                      const QImage& backgroundImage) const override
    {
        m_penTool.rebuildLayer(layer, stroke, rect, zoom, backgroundImage);
    }

private:
    PenTool m_penTool;
};
