#include "Annotation/Tools/TextTool.h"

#include "Annotation/StrokeDrawing.h"
#include "Platform/TextLayer.h"

std::shared_ptr<Layer> TextTool::createLayer(const Stroke& stroke, const QRectF& rect, double zoom,
                                             const QImage&) const
{
    auto layer = std::make_shared<TextLayer>();
    layer->setContentsScale(mainScreenScale());
    layOut(*layer, stroke, rect, zoom);
    return layer;
}

void TextTool::rebuildLayer(Layer& layer, const Stroke& stroke, const QRectF& rect, double zoom, const QImage&) const
{
    if (auto* text = dynamic_cast<TextLayer*>(&layer))
        layOut(*text, stroke, rect, zoom);
}

void TextTool::layOut(TextLayer& layer, const Stroke& stroke, const QRectF& rect, double zoom) const
{
    const QPointF location = denormalizedPoint(stroke.points.isEmpty() ? QPointF(0, 0) : stroke.points.first(), rect);
    layer.setText(stroke.text.value_or(QString()));
    layer.setFont(StrokeDrawing::textFont(stroke), StrokeDrawing::textPixelSize(stroke, zoom));
    layer.setForegroundColor(stroke.color.qColor());
    layer.setWrap(StrokeDrawing::textWrap(stroke));
    layer.setInset(StrokeDrawing::textInset(stroke, zoom));
    // Font sizes and widths do not scale exactly with the zoom: a text that
    // just filled its box where it was typed may need a line more at
    // another zoom. It is drawn a little smaller then, never cut.
    layer.setKeepsWhole(true);
    layer.setFrame(QRectF(location, StrokeDrawing::textBoxSize(stroke, zoom)));
}
