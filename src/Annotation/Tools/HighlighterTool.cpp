/*
 * Passes both calls unchanged to the pen tool member, so a highlighter layer is a pen layer and
 * has to be rebuilt by the code that made it.
 */
#include "Annotation/Tools/HighlighterTool.h"

std::shared_ptr<Layer> HighlighterTool::createLayer(const Stroke& stroke, const QRectF& rect, double zoom,
                                                    const QImage& backgroundImage) const
{
    return m_penTool.createLayer(stroke, rect, zoom, backgroundImage);
}

void HighlighterTool::rebuildLayer(Layer& layer, const Stroke& stroke, const QRectF& rect, double zoom,
                                   const QImage& backgroundImage) const
{
    m_penTool.rebuildLayer(layer, stroke, rect, zoom, backgroundImage);
}
