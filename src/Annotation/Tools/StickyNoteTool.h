#pragma once

#include "Annotation/Tools/AnnotationTool.h"

// Draws a note callout: a coloured sheet with a folded corner and a drop
// shadow, holding wrapped black text. The registry does not offer it; it
// defines how a stickyNote stroke looks when something draws one.
class StickyNoteTool : public AnnotationTool {
public:
    ToolType toolType() const override { return ToolType::stickyNote; }
    std::shared_ptr<Layer> createLayer(const Stroke& stroke, const QRectF& rect, double zoom,
                                       const QImage& backgroundImage) const override;
    void rebuildLayer(Layer& layer, const Stroke& stroke, const QRectF& rect, double zoom,
                      const QImage& backgroundImage) const override;

    // The text shown: the stroke's own text, else the list's first prefix.
    static QString formatText(const std::optional<QString>& text, const std::optional<QString>& listType);

private:
    static constexpr double kTextPadding = 10;
};
