// Hit-testing, erasing, and following size and zoom changes.
#include <QtConcurrent/QtConcurrentMap>
#include <cmath>

#include "Annotation/AnnotationLayer.h"
#include "Annotation/AnnotationToolRegistry.h"
#include "Platform/TextLayer.h"
#include "Platform/ThreadPoolUse.h"

namespace {

// Containment as the design's rectangles have it: the minimum edges are
// inside, the maximum edges outside.
bool containsHalfOpen(const QRectF& rect, const QPointF& point)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

// Strokes of these kinds are hit anywhere inside the box around their points, not just near the
// line through them.
bool hitByArea(ToolType type)
{
    return type == ToolType::blur || type == ToolType::stickyNote || type == ToolType::crop;
}

// The kinds rebuildStrokesForCurrentBounds may lay out on several threads at once.
bool isLine(ToolType type)
{
    return type == ToolType::pen || type == ToolType::highlighter || type == ToolType::eraser;
}

// Below this many lines, handing them to the pool costs more than it saves.
constexpr std::size_t kConcurrentLineMinimum = 16;

}  // namespace

// Searches from the last stroke back, so where strokes overlap the one added latest wins. Returns
// a copy, or nothing when no stroke is hit.
std::optional<Stroke> AnnotationLayer::hitTestStroke(const QPointF& point) const
{
    const QPointF p = denormalizedPoint(point);
    // The reach grows with the zoom: 10 units at zoom 1, 20 at zoom 2.
    const double tolerance = 10 * m_currentZoom;
    for (auto it = m_strokes.crbegin(); it != m_strokes.crend(); ++it) {
        if (it->toolType == ToolType::text) {
            // Text is hit by its layer's frame, since its points don't tell how far the words
            // extend. Without a text layer the stroke can't be hit.
            const std::shared_ptr<Layer> layer = m_strokeLayers.value(it->id());
            if (dynamic_cast<const TextLayer*>(layer.get()) && containsHalfOpen(layer->frame(), p))
                return *it;
        } else if (strokeContainsPoint(*it, p, tolerance)) {
            return *it;
        }
    }
    return std::nullopt;
}

std::optional<Stroke> AnnotationLayer::removeStroke(const QPointF& point)
{
    std::optional<Stroke> hit = hitTestStroke(point);
    if (!hit)
        return std::nullopt;
    const QUuid id = hit->id();
    strokesChanged();
    m_strokes.removeIf([&id](const Stroke& s) { return s.id() == id; });
    if (const std::shared_ptr<Layer> layer = m_strokeLayers.take(id))
        layer->removeFromSuperlayer();
    return hit;
}

// The point and the tolerance are in layer units, while the stroke's points are normalised and
// converted here one by one.
bool AnnotationLayer::strokeContainsPoint(const Stroke& stroke, const QPointF& point, double tolerance) const
{
    if (stroke.points.isEmpty())
        return false;
    if (hitByArea(stroke.toolType)) {
        QPointF first = denormalizedPoint(stroke.points.first());
        double minX = first.x(), maxX = first.x(), minY = first.y(), maxY = first.y();
        for (const QPointF& normalised : stroke.points) {
            const QPointF q = denormalizedPoint(normalised);
            minX = std::min(minX, q.x());
            maxX = std::max(maxX, q.x());
            minY = std::min(minY, q.y());
            maxY = std::max(maxY, q.y());
        }
        // The margin also gives a single point an area: at (50, 50) with tolerance 10 the box runs
        // from 40 up to, but not including, 60 each way.
        const QRectF area = QRectF(minX, minY, maxX - minX, maxY - minY)
                                .adjusted(-tolerance, -tolerance, tolerance, tolerance);
        return containsHalfOpen(area, point);
    }
    const double vertexAllowance = tolerance + stroke.lineWidth / 2;
    QPointF previous;
    for (qsizetype i = 0; i < stroke.points.size(); ++i) {
        const QPointF current = denormalizedPoint(stroke.points.at(i));
        if (std::hypot(point.x() - current.x(), point.y() - current.y()) <= vertexAllowance)
            return true;
        // The first point has no segment before it, so a one-point stroke is hit through the
        // vertex test alone.
        if (i > 0 && distanceFromPointToLineSegment(point, previous, current) <= tolerance)
            return true;
        previous = current;
    }
    return false;
}

// Projects the point onto the line and clamps the result to the segment's ends. From (0, 0) to
// (10, 0), the point (13, 4) gives t = 1.3, clamped to 1, so the distance is measured to (10, 0)
// and is 5.
double AnnotationLayer::distanceFromPointToLineSegment(const QPointF& point, const QPointF& start, const QPointF& end)
{
    const QPointF d = end - start;
    // A segment of no length would divide zero by zero below.
    if (d.x() == 0 && d.y() == 0)
        return std::hypot(point.x() - start.x(), point.y() - start.y());
    const QPointF v = point - start;
    double t = (v.x() * d.x() + v.y() * d.y()) / (d.x() * d.x() + d.y() * d.y());
    t = std::max(0.0, std::min(1.0, t));
    const QPointF nearest = start + t * d;
    return std::hypot(point.x() - nearest.x(), point.y() - nearest.y());
}

// Stretches the existing layers instead of laying the strokes out again, which is left to
// rebuildStrokesForCurrentBounds.
void AnnotationLayer::scaleToFit(const QRectF& oldBounds, const QRectF& newBounds)
{
    // Written as negations so that NaN is turned away along with zero and negative sizes.
    if (!(oldBounds.width() > 0) || !(oldBounds.height() > 0))
        return;
    const double scaleX = newBounds.width() / oldBounds.width();
    const double scaleY = newBounds.height() / oldBounds.height();
    const QTransform stretch = QTransform::fromScale(scaleX, scaleY);
    // Must be asked before the layers change: the signature covers their transforms and bounds, so
    // afterwards a good bitmap would look stale.
    const bool cacheWasCurrent = !m_cache.image.isNull() && m_cache.changeCount == m_changeCount
        && m_cache.signature == sublayerSignature();
    strokesChanged();
    for (auto it = m_strokeLayers.cbegin(); it != m_strokeLayers.cend(); ++it) {
        const Stroke* stroke = strokeWithId(it.key());
        Layer& layer = *it.value();
        if (stroke && (stroke->toolType == ToolType::blur || stroke->toolType == ToolType::stickyNote)) {
            layer.setFrame(newBounds);
            if (!layer.sublayers().empty()) {
                // The inner layer is resized through its frame rather than a transform: at twice
                // the size, (10, 20, 30, 40) becomes (20, 40, 60, 80).
                Layer& first = *layer.sublayers().front();
                const QRectF f = first.frame();
                first.setFrame(QRectF(f.x() * scaleX, f.y() * scaleY, f.width() * scaleX, f.height() * scaleY));
            }
        } else {
            layer.setTransform(stretch);
        }
    }
    if (m_currentStrokeLayer)
        m_currentStrokeLayer->setTransform(stretch);
    // Comes last because it records the signature of the layers as they now stand; a later change
    // to a finished stroke's layer would make the bitmap stale again.
    stretchCache(cacheWasCurrent);
}

// Lays the strokes out for the present bounds and zoom, ending any stretch from scaleToFit. The
// first loop resets every layer and rebuilds all but the lines, which are gathered and rebuilt
// together afterwards.
void AnnotationLayer::rebuildStrokesForCurrentBounds()
{
    strokesChanged();
    // Lines only rebuild their own path, so a busy layer's lines are laid
    // out on all cores; the other kinds may share text and image machinery
    // that wants one thread.
    std::vector<std::pair<const Stroke*, Layer*>> lines;
    for (const Stroke& stroke : std::as_const(m_strokes)) {
        const std::shared_ptr<Layer> layer = m_strokeLayers.value(stroke.id());
        if (!layer)
            continue;
        // The new layout is already at full size, so a stretch left in place would scale it twice.
        layer->setTransform(QTransform());
        layer->setFrame(bounds());
        if (const AnnotationTool* tool = m_registry.tool(stroke.toolType)) {
            if (isLine(stroke.toolType)) {
                // These pointers lead into m_strokes, which must not change until the lines are
                // rebuilt.
                lines.emplace_back(&stroke, layer.get());
                continue;
            }
            tool->rebuildLayer(*layer, stroke, bounds(), m_currentZoom, m_backgroundImage);
            if (stroke.toolType == ToolType::text)
                applyFlipTransform(*layer);
        }
    }
    // The tool needs no null check here, as only strokes whose tool was found are gathered.
    const auto rebuildLine = [this](const std::pair<const Stroke*, Layer*>& line) {
        m_registry.tool(line.first->toolType)
            ->rebuildLayer(*line.second, *line.first, bounds(), m_currentZoom, m_backgroundImage);
    };
    // blockingMap returns once every line is done, so the pointers and the captured layer stay
    // valid throughout. Fifteen lines are rebuilt on this thread; sixteen go to the pool if it may
    // be used here.
    if (ThreadPoolUse::allowedHere() && lines.size() >= kConcurrentLineMinimum)
        QtConcurrent::blockingMap(lines, rebuildLine);
    else
        std::for_each(lines.begin(), lines.end(), rebuildLine);
    // The stroke being drawn only has its transform and frame reset; its tool is not asked to
    // rebuild it.
    if (m_currentStrokeLayer) {
        m_currentStrokeLayer->setTransform(QTransform());
        m_currentStrokeLayer->setFrame(bounds());
    }
}
