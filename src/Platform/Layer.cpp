/*
 * Keeps a tree of rectangular layers and paints it with QPainter in a space where y runs upwards.
 * A layer owns its sublayers through shared pointers, while they point back to it with a raw
 * pointer that each change to the tree must keep in step. The view and image entry points flip the
 * painter, may prepare contents on several threads, then paint on the calling one. From there
 * render() and paintSelf() call each other down the tree, multiplying transforms and opacity on
 * the way.
 */
#include "Platform/Layer.h"

#include <QPainterPath>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cmath>

#include "Platform/GaussianBlur.h"
#include "Platform/ThreadPoolUse.h"

Layer::Layer() = default;

// Others may still hold a sublayer, whose back pointer would otherwise lead to a destroyed layer.
Layer::~Layer()
{
    for (const auto& sublayer : m_sublayers)
        sublayer->m_superlayer = nullptr;
}

// The anchor is a fraction of the bounds, and the factors apply from left to right: anchor to the
// origin, own transform, then out to the position. With bounds (0, 0, 100, 50), anchor (0.5, 0.5),
// position (200, 100) and no transform, the corner (0, 0) lands at (150, 75).
QTransform Layer::transformToSuperlayer() const
{
    const QPointF anchor(m_bounds.x() + m_anchorPoint.x() * m_bounds.width(),
                         m_bounds.y() + m_anchorPoint.y() * m_bounds.height());
    return QTransform::fromTranslate(-anchor.x(), -anchor.y()) * m_transform
           * QTransform::fromTranslate(m_position.x(), m_position.y());
}

QRectF Layer::frame() const
{
    return transformToSuperlayer().mapRect(QRectF(m_bounds.topLeft(), m_bounds.size()));
}

// Leaves the bounds' origin and m_transform alone, so frame() gives this rectangle back only while
// the transform is the identity. Frame (10, 20, 100, 50) with anchor (0.5, 0.5) sets the position
// to (60, 45).
void Layer::setFrame(const QRectF& frame)
{
    m_bounds.setSize(frame.size());
    m_position = QPointF(frame.x() + m_anchorPoint.x() * frame.width(), frame.y() + m_anchorPoint.y() * frame.height());
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer)
{
    insertSublayer(layer, m_sublayers.size());
}

// `index` counts the list as it stands before the call, and one past the end appends. A null layer
// or the layer itself is ignored.
void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index)
{
    if (!layer || layer.get() == this)
        return;
    const std::shared_ptr<Layer> keep = layer;  // survives leaving its old superlayer
    // Leaving the list first shifts later siblings down by one. Moving A to index 2 in A, B, C
    // lowers the index to 1 and gives B, A, C.
    if (keep->m_superlayer == this) {
        const auto it = std::find(m_sublayers.begin(), m_sublayers.end(), keep);
        if (it != m_sublayers.end() && std::size_t(it - m_sublayers.begin()) < index)
            --index;
    }
    keep->removeFromSuperlayer();
    index = std::min(index, m_sublayers.size());
    m_sublayers.insert(m_sublayers.begin() + std::ptrdiff_t(index), keep);
    keep->m_superlayer = this;
}

void Layer::removeFromSuperlayer()
{
    Layer* parent = m_superlayer;
    if (!parent)
        return;
    m_superlayer = nullptr;
    auto& siblings = parent->m_sublayers;
    const auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& l) { return l.get() == this; });
    if (it != siblings.end()) {
        const std::shared_ptr<Layer> keepAlive = *it;  // `this` may be the last reference
        siblings.erase(it);
    }
}

void Layer::removeAllSublayers()
{
    std::vector<std::shared_ptr<Layer>> old;
    // Emptied before anything is released: a sublayer whose last reference was here is destroyed
    // on return, when the list no longer names it.
    old.swap(m_sublayers);
    for (const auto& layer : old)
        layer->m_superlayer = nullptr;
}

QPainterPath Layer::outline() const
{
    QPainterPath path;
    if (m_cornerRadius > 0)
        path.addRoundedRect(m_bounds, m_cornerRadius, m_cornerRadius);
    else
        path.addRect(m_bounds);
    return path;
}

// Puts the origin at the top edge of `rect` with y running down, as image rows do, so images come
// out upright. The painter stays changed; callers save and restore it.
void Layer::unflip(QPainter& painter, const QRectF& rect)
{
    painter.translate(rect.x(), rect.y() + rect.height());
    painter.scale(1, -1);
}

// The transform is combined with the painter's own, which is how nested layers add up. Hiding a
// layer, or an opacity of zero, drops its whole subtree.
void Layer::render(QPainter& painter) const
{
    if (m_hidden || m_opacity <= 0)
        return;
    painter.save();
    painter.setTransform(transformToSuperlayer(), true);
    if (m_desaturated)
        paintDesaturated(painter);
    else
        paintSelf(painter, true);
    painter.restore();
}

void Layer::paintDesaturated(QPainter& painter) const
{
    // Painted into a buffer over the part of the device the layer covers,
    // made grey there, and laid down in one piece.
    const QTransform toDevice = painter.combinedTransform();
    QRectF area = toDevice.mapRect(m_bounds);
    if (const QPaintDevice* device = painter.device())
        area = area.intersected(QRectF(0, 0, device->width(), device->height()));
    const QRect pixels = area.toAlignedRect();
    if (pixels.isEmpty())
        return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage buffer(pixels.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    if (buffer.isNull())
        return;
    buffer.setDevicePixelRatio(ratio);
    buffer.fill(Qt::transparent);
    {
        QPainter inner(&buffer);
        inner.setRenderHints(painter.renderHints());
        // Shifts device coordinates so that the covered area starts at the buffer's origin: with
        // `pixels` at (300, 200), that device point lands at (0, 0).
        inner.setTransform(toDevice * QTransform::fromTranslate(-pixels.x(), -pixels.y()));
        // Opacity goes in here and is reset to 1 for the final drawImage(), so it counts once.
        inner.setOpacity(painter.opacity());
        paintSelf(inner, true);
    }
    for (int y = 0; y < buffer.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(buffer.scanLine(y));
        for (int x = 0; x < buffer.width(); ++x) {
            // Premultiplied components: the grey of them is the premultiplied grey.
            const int gray = qGray(line[x]);
            // Half-transparent red, stored as (128, 0, 0) with alpha 128, becomes grey 44 with the
            // same alpha.
            line[x] = qRgba(gray, gray, gray, qAlpha(line[x]));
        }
    }
    painter.save();
    painter.resetTransform();
    painter.setOpacity(1.0);
    painter.drawImage(QPointF(pixels.topLeft()), buffer);
    painter.restore();
}

// Skips this layer's own position, transform and desaturation; its sublayers still go through
// render().
void Layer::renderInContext(QPainter& painter) const
{
    if (m_hidden)
        return;
    painter.save();
    paintSelf(painter, true);
    painter.restore();
}

void Layer::collectPreparations(const QTransform& world,
                                std::vector<std::pair<const Layer*, QTransform>>& out) const
{
    if (m_hidden)
        return;
    // The same product render() builds on the painter, so a layer is prepared for the transform it
    // will be drawn under.
    const QTransform own = transformToSuperlayer() * world;
    if (needsPreparation(own))
        out.emplace_back(this, own);
    if (!paintsSublayersUnder(own))
        return;
    for (const auto& sublayer : m_sublayers)
        sublayer->collectPreparations(own, out);
}

void Layer::prepareConcurrently(const QTransform& world) const
{
    if (!ThreadPoolUse::allowedHere())
        return;
    std::vector<std::pair<const Layer*, QTransform>> work;
    collectPreparations(world, work);
    // On this return, as on the one above, nothing is prepared, so drawing has to work without it.
    if (work.size() < 4)
        return;
    // Blocks until every item is done, so painting starts on finished results. Different layers'
    // prepareContents() may run at the same time, and the tree must not change meanwhile, as the
    // list holds raw pointers.
    QtConcurrent::blockingMap(work, [](const std::pair<const Layer*, QTransform>& item) {
        item.first->prepareContents(item.second);
    });
}

void Layer::renderInView(QPainter& painter, double viewHeight) const
{
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    painter.translate(0, viewHeight);
    painter.scale(1, -1);
    // Must follow the flip, since the contents are prepared for the painter's transform as it is
    // now.
    prepareConcurrently(painter.worldTransform());
    render(painter);
    painter.restore();
}

// Sizes are cut to whole pixels; an empty size or a failed allocation gives a null image.
QImage Layer::renderToImage(double scale) const
{
    const int width = int(m_bounds.width() * scale);
    const int height = int(m_bounds.height() * scale);
    if (width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.translate(0, m_bounds.height());
    painter.scale(1, -1);
    // Points meet these steps in reverse: bounds origin to zero, flip, lift by the height, scale.
    // With bounds (0, 0, 100, 50) and scale 2, (0, 0) ends at pixel row 100, the bottom edge.
    painter.translate(-m_bounds.x(), -m_bounds.y());
    // renderInContext draws in this layer's own space, so undo the position
    // step that prepareConcurrently adds for the root.
    prepareConcurrently(transformToSuperlayer().inverted() * painter.worldTransform());
    renderInContext(painter);
    painter.end();
    return image;
}

void Layer::drawContents(QPainter&) const {}

void Layer::paintSublayers(QPainter& painter) const
{
    std::vector<const Layer*> ordered;
    ordered.reserve(m_sublayers.size());
    for (const auto& layer : m_sublayers)
        ordered.push_back(layer.get());
    // Sorts a copy, because insertSublayer() indexes rely on the stored order. Equal z positions
    // keep that order: A, B, C at 0, 1, 0 paint as A, C, B.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Layer* a, const Layer* b) { return a->m_zPosition < b->m_zPosition; });
    for (const Layer* layer : ordered)
        layer->render(painter);
}

// Paints from back to front: shadow, background, image, drawContents(), sublayers, border. The
// opacity set here is not undone, so the caller must save the painter or discard it afterwards.
void Layer::paintSelf(QPainter& painter, bool withShadow) const
{
    painter.setOpacity(painter.opacity() * std::clamp(m_opacity, 0.0, 1.0));
    if (withShadow && m_shadowOpacity > 0 && m_shadowColor.alpha() > 0)
        paintShadow(painter);

    // Most layers (every stroke of a busy capture) have neither a background
    // nor a mask: skip building their outline and saving the painter, which
    // render() and renderInContext() have saved already.
    const bool fills = m_backgroundColor.isValid() && m_backgroundColor.alpha() > 0;
    const bool clips = m_masksToBounds;
    const QPainterPath shape = fills || (clips && m_cornerRadius > 0) ? outline() : QPainterPath();
    if (fills)
        painter.fillPath(shape, m_backgroundColor);

    // Begins after the shadow, which has to reach beyond the bounds, and intersects so that a
    // superlayer's clip still holds.
    if (clips) {
        painter.save();
        if (m_cornerRadius > 0)
            painter.setClipPath(shape, Qt::IntersectClip);
        else
            painter.setClipRect(m_bounds, Qt::IntersectClip);  // far cheaper than a path clip
    }
    if (!m_contents.isNull()) {
        painter.save();
        unflip(painter, m_bounds);
        painter.drawImage(QRectF(QPointF(0, 0), m_bounds.size()), m_contents);
        painter.restore();
    }
    // The mode applies to drawContents() alone; the image and the sublayers do not take it over.
    if (m_compositionMode != QPainter::CompositionMode_SourceOver) {
        painter.save();
        painter.setCompositionMode(m_compositionMode);
        drawContents(painter);
        painter.restore();
    } else {
        drawContents(painter);
    }
    if (!m_sublayers.empty())
        paintSublayers(painter);
    if (clips)
        painter.restore();

    if (m_borderWidth > 0 && m_borderColor.isValid()) {
        // Core Animation draws the border inside the bounds.
        const double inset = m_borderWidth / 2;
        const QRectF rect = m_bounds.adjusted(inset, inset, -inset, -inset);
        // The pen is centred on the path, so the radius shrinks by half the width: radius 10 with
        // a border of 4 gives a path radius of 8 and an outer edge of 10.
        const double radius = std::max(0.0, m_cornerRadius - inset);
        painter.save();
        painter.setPen(QPen(m_borderColor, m_borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect, radius, radius);
        painter.restore();
    }
}

// The shadow follows the alpha of everything the layer draws: the layer is
// painted into a bitmap at the painter's scale, tinted, blurred, and laid
// under the layer at the shadow offset.
void Layer::paintShadow(QPainter& painter) const
{
    const QTransform world = painter.worldTransform();
    // The root of the determinant's size ignores rotation and flips: a flipped painter at scale 2
    // has determinant -4 and gives 2.
    const double scale = std::clamp(std::sqrt(std::abs(world.determinant())), 0.01, 16.0);
    const double sigma = m_shadowRadius / 2.0 * scale;
    // Three sigmas leave room for the blur to fade out. Radius 8 at scale 2 gives sigma 8 and a
    // pad of 25 pixels.
    const int pad = int(std::ceil(sigma * 3)) + 1;
    const int width = int(std::ceil(m_bounds.width() * scale)) + 2 * pad;
    const int height = int(std::ceil(m_bounds.height() * scale)) + 2 * pad;
    // Empty bounds or a bitmap above 64 million pixels get no shadow; the 64-bit product keeps the
    // test from overflowing.
    if (width <= 2 * pad || height <= 2 * pad || qint64(width) * height > 64'000'000)
        return;

    QImage silhouette(width, height, QImage::Format_ARGB32_Premultiplied);
    silhouette.fill(Qt::transparent);
    {
        QPainter inner(&silhouette);
        inner.setRenderHints(painter.renderHints());
        inner.translate(pad, pad);
        inner.scale(scale, scale);
        inner.translate(0, m_bounds.height());
        inner.scale(1, -1);
        inner.translate(-m_bounds.x(), -m_bounds.y());
        // Without `false`, painting the silhouette would ask for this shadow again, endlessly.
        paintSelf(inner, false);
        // SourceIn keeps the silhouette's alpha and takes the colour from the tint.
        inner.setCompositionMode(QPainter::CompositionMode_SourceIn);
        inner.resetTransform();
        QColor tint = m_shadowColor;
        tint.setAlphaF(float(std::clamp(m_shadowColor.alphaF() * m_shadowOpacity, 0.0, 1.0)));
        inner.fillRect(silhouette.rect(), tint);
    }
    const QImage shadow = GaussianBlur::blurred(silhouette, sigma, GaussianBlur::Edges::Transparent);

    // Turns the padding back into layer units: 25 pixels at scale 2 widen the target by 12.5 on
    // each side.
    const QRectF target(m_bounds.x() - pad / scale + m_shadowOffset.width(),
                        m_bounds.y() - pad / scale + m_shadowOffset.height(), width / scale, height / scale);
    painter.save();
    unflip(painter, target);
    painter.drawImage(QRectF(QPointF(0, 0), target.size()), shadow);
    painter.restore();
}
