// Painting the finished strokes of a busy layer from one bitmap.
#include "Annotation/AnnotationLayer.h"

#include <QPaintDevice>

#include <cstring>

#include "Annotation/StrokeBandRenderer.h"

namespace {

// Below this many strokes, painting each one costs less than the bitmap's
// memory is worth (a full-screen capture's bitmap is megabytes).
constexpr std::size_t kCachedStrokeMinimum = 16;
// Past this, the bitmap would cost more memory than it saves time.
constexpr qint64 kMaxCachePixels = 16'000'000;

quint64 mixed(quint64 hash, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return (hash ^ bits) * 1099511628211ull;
}

}  // namespace

// What a caller may change on a stroke's layer without telling us (hiding
// the text being edited, for one): the layer itself and where it stands.
quint64 AnnotationLayer::sublayerSignature(std::size_t count) const
{
    quint64 hash = 14695981039346656037ull;
    for (const auto& layer : sublayers()) {
        if (layer == m_currentStrokeLayer)
            continue;
        if (count-- == 0)
            break;
        const QTransform t = layer->transform();
        const QRectF b = layer->bounds();
        hash = mixed(hash, double(reinterpret_cast<quintptr>(layer.get())));
        for (const double value : {double(layer->isHidden()), layer->opacity(), t.m11(), t.m12(), t.m21(), t.m22(),
                                   t.dx(), t.dy(), layer->position().x(), layer->position().y(), b.x(), b.y(),
                                   b.width(), b.height(), layer->anchorPoint().x(), layer->anchorPoint().y()})
            hash = mixed(hash, value);
    }
    return hash;
}

void AnnotationLayer::paintSublayers(QPainter& painter) const
{
    if (!paintFromCache(painter))
        Layer::paintSublayers(painter);
}

bool AnnotationLayer::paintsSublayersUnder(const QTransform& world) const
{
    const bool current = !m_cache.image.isNull() && m_cache.changeCount == m_changeCount
        && (m_cache.stretched || m_cache.world == world) && m_cache.signature == sublayerSignature();
    if (current)
        return false;
    // A bitmap the band renderer will draw needs no stroke bitmaps built
    // ahead: it works from the lines themselves.
    const std::vector<const Layer*> finished = finishedLayers();
    return finished.size() < kCachedStrokeMinimum || m_lastPixelRatio != 1.0 || world.type() > QTransform::TxScale
        || !StrokeBandRenderer::accepts(finished, world);
}

std::vector<const Layer*> AnnotationLayer::finishedLayers() const
{
    std::vector<const Layer*> finished;
    finished.reserve(sublayers().size());
    for (const auto& layer : sublayers()) {
        if (layer != m_currentStrokeLayer)
            finished.push_back(layer.get());
    }
    return finished;
}

bool AnnotationLayer::paintFromCache(QPainter& painter) const
{
    const auto& layers = sublayers();
    const std::size_t finished = layers.size() - (m_currentStrokeLayer ? 1 : 0);
    if (finished < kCachedStrokeMinimum) {
        m_cache = StrokeCache{};
        return false;
    }
    // The bitmap holds the finished strokes under the one being drawn, blended
    // as they would be one by one: only when nothing reorders or re-blends them.
    const QTransform world = painter.worldTransform();
    if (!painter.device() || world.type() > QTransform::TxScale || painter.opacity() < 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    if (m_currentStrokeLayer && layers.back() != m_currentStrokeLayer)
        return false;
    for (const auto& layer : layers) {
        if (layer->zPosition() != layers.front()->zPosition()
            || layer->compositionMode() != QPainter::CompositionMode_SourceOver)
            return false;
    }

    const double ratio = painter.device()->devicePixelRatioF();
    m_lastPixelRatio = ratio;
    const QRect area = (world * QTransform::fromScale(ratio, ratio)).mapRect(bounds()).toAlignedRect();
    if (area.isEmpty() || qint64(area.width()) * area.height() > kMaxCachePixels)
        return false;

    const quint64 signature = sublayerSignature();
    const int hints = int(painter.renderHints());
    if (m_cache.stretched && !m_cache.image.isNull() && m_cache.changeCount == m_changeCount
        && m_cache.signature == signature && m_cache.pixelRatio == ratio) {
        // Resized since the bitmap was drawn (a zoom step): until the strokes
        // are laid out afresh at the new size, the bitmap stretched with the
        // capture keeps them in place for a fraction of the cost.
        const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QTransform stretch = QTransform::fromScale(bounds().width() / m_cache.size.width(),
                                                         bounds().height() / m_cache.size.height());
        painter.setWorldTransform(m_cache.world.inverted() * stretch * world);
        painter.drawImage(QPointF(m_cache.area.topLeft()) / ratio, m_cache.image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        painter.setWorldTransform(world);
        if (m_currentStrokeLayer)
            m_currentStrokeLayer->render(painter);
        return true;
    }
    const bool sameFrame = !m_cache.image.isNull() && m_cache.world == world && m_cache.pixelRatio == ratio
        && m_cache.area == area && m_cache.hints == hints && !m_cache.stretched;
    if (sameFrame && m_cache.changeCount != m_changeCount && m_cache.changeCount >= m_redrawChange)
        appendToCache(world, signature);
    if (m_cache.image.isNull() || m_cache.changeCount != m_changeCount || m_cache.signature != signature
        || m_cache.world != world || m_cache.pixelRatio != ratio || m_cache.area != area || m_cache.hints != hints) {
        StrokeCache cache;
        cache.image = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        if (cache.image.isNull())
            return false;
        cache.image.setDevicePixelRatio(ratio);
        cache.image.fill(Qt::transparent);
        const QTransform innerWorld = world * QTransform::fromTranslate(-area.x() / ratio, -area.y() / ratio);
        const std::vector<const Layer*> strokes = finishedLayers();
        // At one device pixel per painter unit the strokes' own bitmaps are
        // device pixels, and the band renderer draws the same pixels on all
        // cores; anything else goes stroke by stroke.
        const bool banded = ratio == 1.0
            && StrokeBandRenderer::render(cache.image, strokes, innerWorld,
                                          StrokeBandRenderer::bandHeightFor(area.height()), true);
        if (!banded) {
            QPainter inner(&cache.image);
            inner.setRenderHints(painter.renderHints());
            inner.setWorldTransform(innerWorld);
            for (const Layer* layer : strokes)
                layer->render(inner);
            inner.end();
        }
        cache.area = area;
        cache.world = world;
        cache.pixelRatio = ratio;
        cache.hints = hints;
        cache.changeCount = m_changeCount;
        cache.signature = signature;
        cache.layers = strokes;
        cache.size = bounds().size();
        m_cache = std::move(cache);
    }

    // One unscaled blit at whole device pixels; only the transform changes.
    painter.setWorldTransform(QTransform());
    painter.drawImage(QPointF(area.topLeft()) / ratio, m_cache.image);
    painter.setWorldTransform(world);
    if (m_currentStrokeLayer)
        m_currentStrokeLayer->render(painter);
    return true;
}

// Strokes only laid on top since the bitmap was drawn (a stroke finished):
// the bitmap under them is still right, so only they are drawn, over it, as
// they would be one by one. Leaves the bitmap stale when it cannot.
void AnnotationLayer::appendToCache(const QTransform& world, quint64 signature) const
{
    const std::vector<const Layer*> strokes = finishedLayers();
    const std::size_t drawn = m_cache.layers.size();
    if (m_cache.pixelRatio != 1.0 || strokes.size() <= drawn
        || !std::equal(m_cache.layers.begin(), m_cache.layers.end(), strokes.begin())
        || sublayerSignature(drawn) != m_cache.signature)
        return;
    const std::vector<const Layer*> added(strokes.begin() + std::ptrdiff_t(drawn), strokes.end());
    const QTransform innerWorld = world * QTransform::fromTranslate(-m_cache.area.x(), -m_cache.area.y());
    if (!StrokeBandRenderer::render(m_cache.image, added, innerWorld,
                                    StrokeBandRenderer::bandHeightFor(m_cache.area.height()), true))
        return;
    m_cache.layers = strokes;
    m_cache.changeCount = m_changeCount;
    m_cache.signature = signature;
}

void AnnotationLayer::stretchCache(bool wasCurrent)
{
    m_cache.stretched = wasCurrent && !m_cache.size.isEmpty();
    if (!m_cache.stretched)
        return;
    m_cache.changeCount = m_changeCount;
    m_cache.signature = sublayerSignature();
}
