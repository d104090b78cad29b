#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <memory>

#include "Annotation/Stroke.h"
#include "Annotation/ToolType.h"
#include "Platform/Layer.h"

// The interface of a stroke renderer: builds the layer that draws one stroke
// inside an annotation layer, and lays that layer out again after a size or
// zoom change. Renderers keep no state between calls.
//
// `rect` is the annotation layer's bounds in points; `zoom` scales the
// lengths stored in the stroke; `backgroundImage` is the capture under the
// annotations in pixels, or a null image when there is none.
class AnnotationTool {
public:
    virtual ~AnnotationTool() = default;

    virtual ToolType toolType() const = 0;
    virtual std::shared_ptr<Layer> createLayer(const Stroke& stroke, const QRectF& rect, double zoom,
                                               const QImage& backgroundImage) const = 0;
    // `layer` is one this renderer created for the same stroke; the caller has
    // just reset its transform and set its frame to `rect`.
    virtual void rebuildLayer(Layer& layer, const Stroke& stroke, const QRectF& rect, double zoom,
                              const QImage& backgroundImage) const = 0;

    // (x * width, y * height) of the rectangle, its origin not added, nothing
    // clamped; a negative width or height counts by its magnitude.
    virtual QPointF denormalizedPoint(const QPointF& point, const QRectF& rect) const;

    // Pixels per point of the primary screen, 2 when there is no screen.
    static double mainScreenScale();
};
