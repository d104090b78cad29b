#include "Platform/ShapeLayer.h"

void ShapeLayer::drawContents(QPainter& painter) const
{
    if (m_path.isEmpty())
        return;
    const bool fills = m_fillColor.isValid() && m_fillColor.alpha() > 0;
    const bool strokes = m_strokeColor.isValid() && m_strokeColor.alpha() > 0 && m_lineWidth > 0;
    if (!fills && !strokes)
        return;
    painter.setBrush(fills ? QBrush(m_fillColor) : QBrush(Qt::NoBrush));
    painter.setPen(strokes ? QPen(QBrush(m_strokeColor), m_lineWidth, Qt::SolidLine, m_lineCap, m_lineJoin)
                           : QPen(Qt::NoPen));
    painter.drawPath(m_path);
}
