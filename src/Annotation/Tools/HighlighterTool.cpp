#include "Annotation/Tools/HighlighterTool.h"

std::shared_ptr<Layer> HighlighterTool::createLayer(const Stroke& stroke, const QRectF& rect, double zoom,
                                                    const QImage& backgroundImage) const
{
    std::shared_ptr<Layer> layer = m_penTool.createLayer(stroke, rect, zoom, backgroundImage);
    layer->setCompositionMode(QPainter::CompositionMode_Multiply);
    return layer;
}

void HighlighterTool::rebuildLayer(Layer& layer, const Stroke& stroke, const QRectF& rect, double zoom,
                                   const QImage& backgroundImage) const
{
    m_penTool.rebuildLayer(layer, stroke, rect, zoom, backgroundImage);
}
