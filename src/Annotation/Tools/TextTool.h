#pragma once

#include "Annotation/Tools/AnnotationTool.h"

class TextLayer;

// Draws text strokes as one text layer whose frame is the text box, its
// origin at the stroke's location (the box's lower-left corner).
class TextTool : public AnnotationTool {
public:
    ToolType toolType() const override { return ToolType::text; }
    std::shared_ptr<Layer> createLayer(const Stroke& stroke, const QRectF& rect, double zoom,
                                       const QImage& backgroundImage) const override;
    // Lays the box out by the same size rule as createLayer, so a wrapped
    // note keeps its box after a zoom change instead of becoming one line.
    void rebuildLayer(Layer& layer, const Stroke& stroke, const QRectF& rect, double zoom,
                      const QImage& backgroundImage) const override;

private:
    void layOut(TextLayer& layer, const Stroke& stroke, const QRectF& rect, double zoom) const;
};
