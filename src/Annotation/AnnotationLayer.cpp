/*
 * Keeps each stroke twice: as data in a list that sets the drawing order, and as a sublayer, built
 * by the registered tool, in a hash under the stroke's id. Methods that change finished strokes
 * raise a counter first or along the way, which tells the cached bitmap that it is out of date.
 * Sublayers are built from the bounds, zoom and background of that moment, so they must be built
 * anew to take in a later change.
 */
#include "Annotation/AnnotationLayer.h"

#include <QPainter>

#include "Annotation/AnnotationToolRegistry.h"
#include "Core/Logger.h"
#include "Core/SwiftText.h"
#include "Platform/TextLayer.h"

AnnotationLayer::AnnotationLayer() : AnnotationLayer(AnnotationToolRegistry::shared()) {}

AnnotationLayer::AnnotationLayer(const AnnotationToolRegistry& registry) : m_registry(registry)
{
    setup();
}

void AnnotationLayer::setup()
{
    setMasksToBounds(true);
    setBackgroundColor(Qt::transparent);
}

void AnnotationLayer::setBackgroundImage(const QImage& image)
{
    m_backgroundImage = image;
    strokesChanged();
    // Without a blur stroke the sublayers stay as they are. With one, all are rebuilt, not just
    // the blur ones, which keeps them in stroke order.
    const bool hasBlur = std::any_of(m_strokes.begin(), m_strokes.end(),
                                     [](const Stroke& stroke) { return stroke.toolType == ToolType::blur; });
    if (hasBlur)
        updateLayout();
}

void AnnotationLayer::setFlippedHorizontally(bool flipped)
{
    m_flippedHorizontally = flipped;
    strokesChanged();
    updateTextTransforms();
}

void AnnotationLayer::setFlippedVertically(bool flipped)
{
    m_flippedVertically = flipped;
    strokesChanged();
    updateTextTransforms();
}

void AnnotationLayer::updateTextTransforms()
{
    for (auto it = m_strokeLayers.cbegin(); it != m_strokeLayers.cend(); ++it) {
        const Stroke* stroke = strokeWithId(it.key());
        if (stroke && stroke->toolType == ToolType::text)
            applyFlipTransform(*it.value());
    }
}

void AnnotationLayer::applyFlipTransform(Layer& layer) const
{
    // Sets the whole transform from both flags, so repeated calls do not add up: a horizontal flip
    // alone gives (-1, 1), and clearing both flags restores the identity.
    layer.setTransform(QTransform::fromScale(m_flippedHorizontally ? -1 : 1, m_flippedVertically ? -1 : 1));
}

const Stroke* AnnotationLayer::strokeWithId(const QUuid& id) const
{
    const auto it = std::find_if(m_strokes.cbegin(), m_strokes.cend(), [&id](const Stroke& s) { return s.id() == id; });
    return it == m_strokes.cend() ? nullptr : &*it;
}

std::shared_ptr<Layer> AnnotationLayer::createStrokeLayer(const Stroke& stroke) const
{
    // A tool type without a renderer gives null, so callers must check; the stroke can still stand
    // in the list without a sublayer.
    const AnnotationTool* tool = m_registry.tool(stroke.toolType);
    if (!tool)
        return nullptr;
    return tool->createLayer(stroke, bounds(), m_currentZoom, m_backgroundImage);
}

void AnnotationLayer::addStroke(const Stroke& stroke)
{
    m_strokes.append(stroke);
    // A new stroke lies on top, so only m_changeCount rises, say from 7 to 8 while m_redrawChange
    // stays at 5. strokesChanged() would set both to 8 and call for a full redraw.
    strokeAppended();
    Logger::shared().info(QStringLiteral("AnnotationLayer.addStroke: %1 points, tool: %2")
                              .arg(stroke.points.size())
                              .arg(ToolTypes::rawValue(stroke.toolType)));
    if (std::shared_ptr<Layer> layer = createStrokeLayer(stroke)) {
        m_strokeLayers.insert(stroke.id(), layer);
        addSublayer(layer);
        if (stroke.toolType == ToolType::text)
            applyFlipTransform(*layer);
        Logger::shared().info(QStringLiteral("AnnotationLayer: Layer added, frame: ") + SwiftText::rect(layer->frame()));
    }
    // The preview goes even when no sublayer was made. Left in place, it would be painted as well
    // as the finished stroke.
    if (m_currentStrokeLayer) {
        m_currentStrokeLayer->removeFromSuperlayer();
        m_currentStrokeLayer.reset();
    }
}

void AnnotationLayer::updateCurrentStroke(const Stroke& stroke)
{
    // No counter is raised, because the preview is not part of the finished strokes' bitmap.
    if (m_currentStrokeLayer) {
        m_currentStrokeLayer->removeFromSuperlayer();
        m_currentStrokeLayer.reset();
    }
    if (std::shared_ptr<Layer> layer = createStrokeLayer(stroke)) {
        m_currentStrokeLayer = layer;
        addSublayer(layer);
    }
}

void AnnotationLayer::removeStroke(const Stroke& stroke)
{
    strokesChanged();
    if (const std::shared_ptr<Layer> layer = m_strokeLayers.take(stroke.id()))
        layer->removeFromSuperlayer();
    m_strokes.removeIf([&stroke](const Stroke& s) { return s.id() == stroke.id(); });
}

void AnnotationLayer::clearAll()
{
    strokesChanged();
    // The cache holds bare pointers to the stroke layers, so it is emptied before the hash lets go
    // of them.
    m_cache = StrokeCache{};
    m_strokes.clear();
    for (const auto& layer : std::as_const(m_strokeLayers))
        layer->removeFromSuperlayer();
    m_strokeLayers.clear();
    if (m_currentStrokeLayer) {
        m_currentStrokeLayer->removeFromSuperlayer();
        m_currentStrokeLayer.reset();
    }
}

std::optional<Stroke> AnnotationLayer::moveTextStroke(const QUuid& id, const QPointF& point)
{
    const auto it = std::find_if(m_strokes.begin(), m_strokes.end(), [&id](const Stroke& s) { return s.id() == id; });
    if (it == m_strokes.end() || it->toolType != ToolType::text)
        return std::nullopt;
    it->points = {point};
    strokesChanged();
    // Only the origin moves: (0.5, 0.25) in a layer of 800 by 600 becomes (400, 150), and the size
    // is kept.
    if (const std::shared_ptr<Layer> layer = m_strokeLayers.value(id))
        layer->setFrame(QRectF(denormalizedPoint(point), layer->frame().size()));
    return *it;
}

void AnnotationLayer::updateLayout()
{
    strokesChanged();
    for (const Stroke& stroke : std::as_const(m_strokes)) {
        if (const std::shared_ptr<Layer> old = m_strokeLayers.value(stroke.id()))
            old->removeFromSuperlayer();
        if (std::shared_ptr<Layer> layer = createStrokeLayer(stroke)) {
            m_strokeLayers.insert(stroke.id(), layer);
            addSublayer(layer);
            if (stroke.toolType == ToolType::text)
                applyFlipTransform(*layer);
        }
    }
}

QPointF AnnotationLayer::denormalizedPoint(const QPointF& point) const
{
    return QPointF(point.x() * bounds().width(), point.y() * bounds().height());
}

QImage AnnotationLayer::renderToImage() const
{
    return Layer::renderToImage(contentsScale());
}

QImage AnnotationLayer::renderToImage(const QImage& capture) const
{
    const double scale = contentsScale();
    // Truncates: 100.5 points at scale 1.5 make 150 pixels, and a side under one pixel ends in a
    // null image.
    const int width = int(bounds().width() * scale);
    const int height = int(bounds().height() * scale);
    if (width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    // Drawn while the painter still counts pixels with y down, so the capture comes out upright.
    painter.drawImage(QRectF(0, 0, width, height), capture);
    painter.scale(scale, scale);
    // Turns y to point up: with height 100, scale 2 and bounds starting at 0, layer y 0 lands on
    // pixel row 200 and y 100 on row 0.
    painter.translate(0, bounds().height());
    painter.scale(1, -1);
    painter.translate(-bounds().x(), -bounds().y());
    // Qt applies the left factor first, so the product maps superlayer coordinates into this layer
    // and then to pixels.
    prepareConcurrently(transformToSuperlayer().inverted() * painter.worldTransform());
    renderInContext(painter);
    painter.end();
    return image;
}
