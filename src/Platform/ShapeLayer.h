#pragma once

#include <QPainterPath>

#include "Platform/Layer.h"

// A layer that strokes and fills one path given in its own space (y up).
// Defaults as Core Animation's shape layer: black fill, no stroke, width 1.
class ShapeLayer : public Layer {
public:
    QPainterPath path() const { return m_path; }
    void setPath(const QPainterPath& path) { m_path = path; ++m_generation; }
    QColor fillColor() const { return m_fillColor; }  // invalid = no fill
    void setFillColor(const QColor& color) { m_fillColor = color; ++m_generation; }
    QColor strokeColor() const { return m_strokeColor; }  // invalid = no stroke
    void setStrokeColor(const QColor& color) { m_strokeColor = color; ++m_generation; }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; ++m_generation; }
    Qt::PenCapStyle lineCap() const { return m_lineCap; }
    void setLineCap(Qt::PenCapStyle cap) { m_lineCap = cap; ++m_generation; }
    Qt::PenJoinStyle lineJoin() const { return m_lineJoin; }
    void setLineJoin(Qt::PenJoinStyle join) { m_lineJoin = join; ++m_generation; }
    // A rasterised layer keeps a bitmap of its line at the device scale and
    // reuses it while only its position changes. Round-capped, round-joined
    // lines without fill (pen strokes) are rasterised by our own coverage
    // rasteriser, many times faster than QPainter's wide-line stroker; other
    // shapes are drawn directly.
    bool shouldRasterize() const { return m_shouldRasterize; }
    void setShouldRasterize(bool rasterize) { m_shouldRasterize = rasterize; ++m_generation; }
    double rasterizationScale() const { return m_rasterizationScale; }
    void setRasterizationScale(double scale) { m_rasterizationScale = scale; }

    // Builds the bitmap for drawing under `world` (this layer's space to
    // device pixels) ahead of time; safe to call for different layers on
    // different threads. False when this layer is not drawn from a bitmap.
    bool prepareRaster(const QTransform& world) const;
    // Whether the line is drawn by the coverage rasteriser under `world`: a
    // rasterised, round-capped and round-joined line without fill, under a
    // scale and translation only.
    bool rasterizable(const QTransform& world) const;

protected:
    void drawContents(QPainter& painter) const override;
    bool needsPreparation(const QTransform& world) const override;
    void prepareContents(const QTransform& world) const override { prepareRaster(world); }

private:
    struct RasterCache {
        QImage image;
        QPoint origin;  // device position of the image without the translation
        double m11 = 0;
        double m22 = 0;
        quint64 generation = ~quint64(0);
    };

    quint64 m_generation = 0;
    mutable RasterCache m_cache;
    QPainterPath m_path;
    QColor m_fillColor = Qt::black;
    QColor m_strokeColor;
    double m_lineWidth = 1;
    Qt::PenCapStyle m_lineCap = Qt::FlatCap;
    Qt::PenJoinStyle m_lineJoin = Qt::MiterJoin;
    bool m_shouldRasterize = false;
    double m_rasterizationScale = 1;
};
