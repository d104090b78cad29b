/*
 * Builds one shape layer over the given rect for a stroke, and later updates that same layer in
 * place. Creating and rebuilding both multiply the line width by the zoom and give the result to
 * the layer and to the path builder, so a change to one has to be made in the other.
 */
#include "Annotation/Tools/PenTool.h"

#include "Annotation/StrokeDrawing.h"
#include "Platform/ShapeLayer.h"

std::shared_ptr<Layer> PenTool::createLayer(const Stroke& stroke, const QRectF& rect, double zoom,
                                            const QImage&) const
{
    return createShapeLayer(stroke, rect, zoom);
}

void PenTool::rebuildLayer(Layer& layer, const Stroke& stroke, const QRectF& rect, double zoom, const QImage&) const
{
    // A layer of another type makes the cast null and is left untouched.
    if (auto* shape = dynamic_cast<ShapeLayer*>(&layer))
        rebuildShapeLayer(*shape, stroke, rect, zoom);
}

std::shared_ptr<ShapeLayer> PenTool::createShapeLayer(const Stroke& stroke, const QRectF& rect, double zoom) const
{
    auto layer = std::make_shared<ShapeLayer>();
    layer->setFrame(rect);
    // A stroke without points still gets a layer with a frame, so the caller never receives null.
    if (stroke.points.isEmpty())
        return layer;
    const double width = stroke.lineWidth * zoom;
    layer->setPath(StrokeDrawing::penPath(stroke.points, rect, width));
    layer->setStrokeColor(stroke.color.qColor());
    layer->setLineWidth(width);
    layer->setLineCap(Qt::RoundCap);
    layer->setLineJoin(Qt::RoundJoin);
    layer->setFillColor(QColor());
    layer->setOpacity(stroke.opacity);
    layer->setShouldRasterize(true);
    layer->setRasterizationScale(mainScreenScale());
    return layer;
}

void PenTool::rebuildShapeLayer(ShapeLayer& layer, const Stroke& stroke, const QRectF& rect, double zoom) const
{
    const double width = stroke.lineWidth * zoom;
    layer.setLineWidth(width);
    // Without points the path already in the layer stays.
    if (!stroke.points.isEmpty())
        layer.setPath(StrokeDrawing::penPath(stroke.points, rect, width));
}
