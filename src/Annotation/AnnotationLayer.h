#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QUuid>
#include <memory>
#include <optional>

#include "Annotation/Stroke.h"
#include "Platform/Layer.h"

class AnnotationToolRegistry;

// The layer of one capture window that holds its strokes in drawing order,
// one sublayer per stroke built by the stroke's renderer, plus the live
// preview of the stroke being drawn. Points coming in are normalised to the
// layer (0..1 of its width and height, y up). GUI thread only.
//
// A busy layer paints its finished strokes from one bitmap, rebuilt only
// when a stroke, the size, the zoom or the painter's scale changes; the
// stroke being drawn is painted over it afresh.
class AnnotationLayer : public Layer {
public:
    AnnotationLayer();
    // For tests that swap a renderer; the registry must outlive the layer.
    explicit AnnotationLayer(const AnnotationToolRegistry& registry);

    // --- settings the capture window makes
    double currentZoom() const { return m_currentZoom; }
    void setCurrentZoom(double zoom) { m_currentZoom = zoom; }
    // The capture under the annotations; blur strokes are rebuilt from it.
    const QImage& backgroundImage() const { return m_backgroundImage; }
    void setBackgroundImage(const QImage& image);
    // The same pixels in another form in memory: no stroke is rebuilt.
    void replaceBackgroundKeepingPixels(const QImage& image) { m_backgroundImage = image; }
    bool isFlippedHorizontally() const { return m_flippedHorizontally; }
    void setFlippedHorizontally(bool flipped);
    bool isFlippedVertically() const { return m_flippedVertically; }
    void setFlippedVertically(bool flipped);

    // --- strokes
    QList<Stroke> getAllStrokes() const { return m_strokes; }
    void addStroke(const Stroke& stroke);
    // Shows `stroke` as the live preview, replacing the previous one.
    void updateCurrentStroke(const Stroke& stroke);
    // Removes the stroke with the same id, whatever its other fields.
    void removeStroke(const Stroke& stroke);
    void clearAll();
    // Moves a text stroke's location; the updated stroke, or nothing when no
    // text stroke has that id.
    std::optional<Stroke> moveTextStroke(const QUuid& id, const QPointF& point);
    // Replaces every stroke layer with a new one, in stroke order.
    void updateLayout();

    // --- hit-testing and erasing (tolerance 10 points times the zoom)
    std::optional<Stroke> hitTestStroke(const QPointF& point) const;
    std::optional<Stroke> removeStroke(const QPointF& point);

    // --- size and zoom changes
    // Stretches the existing layers at once, without rebuilding them.
    void scaleToFit(const QRectF& oldBounds, const QRectF& newBounds);
    // Lays every stroke layer out again for the bounds and currentZoom.
    void rebuildStrokesForCurrentBounds();
    void redrawAllStrokes() { rebuildStrokesForCurrentBounds(); }

    QPointF denormalizedPoint(const QPointF& point) const;

    // The layer and its sublayers at contentsScale pixels per point; null
    // when a side comes to less than a pixel.
    QImage renderToImage() const;
    // The same drawn over `capture` stretched to the bounds, so strokes that
    // blend with what lies under them (the highlighter) blend with the capture.
    QImage renderToImage(const QImage& capture) const;

    // The sublayer of a stroke, or null (for tests and the capture window).
    std::shared_ptr<Layer> layerForStroke(const QUuid& id) const { return m_strokeLayers.value(id); }
    std::shared_ptr<Layer> currentStrokeLayer() const { return m_currentStrokeLayer; }

protected:
    void paintSublayers(QPainter& painter) const override;
    bool paintsSublayersUnder(const QTransform& world) const override;

private:
    // The finished strokes as the painter last drew them, in device pixels.
    struct StrokeCache {
        QImage image;
        QRect area;
        QTransform world;
        double pixelRatio = 0;
        int hints = 0;
        quint64 changeCount = ~quint64(0);
        quint64 signature = 0;
        std::vector<const Layer*> layers;  // drawn into it, in order
        QSizeF size;  // the layer's, when drawn
        // Set while the layer has been resized but its strokes not yet laid
        // out afresh: the bitmap stands in, stretched to the new size.
        bool stretched = false;
    };
    // A change that may alter strokes already in the bitmap, and one that
    // only lays new strokes on top (drawn over the bitmap as it is).
    void strokesChanged() { m_redrawChange = ++m_changeCount; }
    void strokeAppended() { ++m_changeCount; }
    // Of the first `count` stroke layers under the one being drawn.
    quint64 sublayerSignature(std::size_t count = std::size_t(-1)) const;
    // The stroke layers under the one being drawn, in drawing order.
    std::vector<const Layer*> finishedLayers() const;
    bool paintFromCache(QPainter& painter) const;
    void appendToCache(const QTransform& world, quint64 signature) const;
    // Keeps a current bitmap for the frames between a resize and the redraw.
    void stretchCache(bool wasCurrent);

    void setup();
    void updateTextTransforms();
    void applyFlipTransform(Layer& layer) const;
    const Stroke* strokeWithId(const QUuid& id) const;
    std::shared_ptr<Layer> createStrokeLayer(const Stroke& stroke) const;
    bool strokeContainsPoint(const Stroke& stroke, const QPointF& point, double tolerance) const;
    static double distanceFromPointToLineSegment(const QPointF& point, const QPointF& start, const QPointF& end);

    const AnnotationToolRegistry& m_registry;
    QList<Stroke> m_strokes;
    QHash<QUuid, std::shared_ptr<Layer>> m_strokeLayers;
    std::shared_ptr<Layer> m_currentStrokeLayer;
    QImage m_backgroundImage;
    double m_currentZoom = 1.0;
    bool m_flippedHorizontally = false;
    bool m_flippedVertically = false;
    quint64 m_changeCount = 0;
    quint64 m_redrawChange = 0;
    mutable StrokeCache m_cache;
    // Of the device last painted on (0 before the first paint); whether the
    // band renderer will draw the next bitmap depends on it.
    mutable double m_lastPixelRatio = 0;
};
