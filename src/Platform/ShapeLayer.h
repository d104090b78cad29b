#pragma once

#include <QPainterPath>

#include "Platform/Layer.h"

// A layer that strokes and fills one path given in its own space (y up).
// Defaults as Core Animation's shape layer: black fill, no stroke, width 1.
class ShapeLayer : public Layer {
public:
    QPainterPath path() const { return m_path; }
    void setPath(const QPainterPath& path) { m_path = path; }
    QColor fillColor() const { return m_fillColor; }  // invalid = no fill
    void setFillColor(const QColor& color) { m_fillColor = color; }
    QColor strokeColor() const { return m_strokeColor; }  // invalid = no stroke
    void setStrokeColor(const QColor& color) { m_strokeColor = color; }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }
    Qt::PenCapStyle lineCap() const { return m_lineCap; }
    void setLineCap(Qt::PenCapStyle cap) { m_lineCap = cap; }
    Qt::PenJoinStyle lineJoin() const { return m_lineJoin; }
    void setLineJoin(Qt::PenJoinStyle join) { m_lineJoin = join; }
    // Kept for parity with the design's layers; QPainter draws the path
    // directly, which measured faster than caching a bitmap per stroke.
    bool shouldRasterize() const { return m_shouldRasterize; }
    void setShouldRasterize(bool rasterize) { m_shouldRasterize = rasterize; }
    double rasterizationScale() const { return m_rasterizationScale; }
    void setRasterizationScale(double scale) { m_rasterizationScale = scale; }

protected:
    void drawContents(QPainter& painter) const override;

private:
    QPainterPath m_path;
    QColor m_fillColor = Qt::black;
    QColor m_strokeColor;
    double m_lineWidth = 1;
    Qt::PenCapStyle m_lineCap = Qt::FlatCap;
    Qt::PenJoinStyle m_lineJoin = Qt::MiterJoin;
    bool m_shouldRasterize = false;
    double m_rasterizationScale = 1;
};
