#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <memory>
#include <vector>

// A small retained layer tree with Core Animation's geometry, painted with
// QPainter. Coordinates inside a layer are y-up (origin at the lower-left of
// its bounds), like the design's view coordinates; text and images unflip
// themselves when they paint, so nothing is drawn mirrored.
//
// Geometry: a point p of this layer maps into its superlayer as
//   position + transform(p - (bounds.origin + anchorPoint * bounds.size)),
// and the frame is the bounding box of the transformed bounds. There are no
// implicit animations: every change takes effect at the next paint.
//
// Layers are shared (std::shared_ptr) like Core Animation's reference-counted
// layers: a superlayer owns its sublayers, other holders keep their own
// references. Use on the GUI thread, or on one worker thread per tree.
class Layer : public std::enable_shared_from_this<Layer> {
public:
    Layer();
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // --- geometry
    QRectF bounds() const { return m_bounds; }
    void setBounds(const QRectF& bounds) { m_bounds = bounds; }
    QPointF position() const { return m_position; }
    void setPosition(const QPointF& position) { m_position = position; }
    QPointF anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(const QPointF& anchorPoint) { m_anchorPoint = anchorPoint; }
    // 2-D part of the layer's transform, acting about the anchor point.
    QTransform transform() const { return m_transform; }
    void setTransform(const QTransform& transform) { m_transform = transform; }
    QRectF frame() const;
    // Keeps the bounds origin; sets the bounds size and the position.
    void setFrame(const QRectF& frame);
    double zPosition() const { return m_zPosition; }
    void setZPosition(double zPosition) { m_zPosition = zPosition; }

    // Maps a point of this layer into its superlayer's space, and back.
    QTransform transformToSuperlayer() const;

    // --- tree
    Layer* superlayer() const { return m_superlayer; }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return m_sublayers; }
    // Adds on top; a layer that has a superlayer is moved.
    void addSublayer(const std::shared_ptr<Layer>& layer);
    void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
    void removeFromSuperlayer();
    void removeAllSublayers();

    // --- appearance
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity) { m_opacity = opacity; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks) { m_masksToBounds = masks; }
    QColor backgroundColor() const { return m_backgroundColor; }  // invalid = none
    void setBackgroundColor(const QColor& color) { m_backgroundColor = color; }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; }
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width) { m_borderWidth = width; }
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor& color) { m_borderColor = color; }
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor& color) { m_shadowColor = color; }
    double shadowOpacity() const { return m_shadowOpacity; }  // 0 = no shadow
    void setShadowOpacity(double opacity) { m_shadowOpacity = opacity; }
    QSizeF shadowOffset() const { return m_shadowOffset; }  // y up: (0, -3) falls below
    void setShadowOffset(const QSizeF& offset) { m_shadowOffset = offset; }
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double radius) { m_shadowRadius = radius; }
    // The composition used when this layer's own drawing meets what lies below.
    QPainter::CompositionMode compositionMode() const { return m_compositionMode; }
    void setCompositionMode(QPainter::CompositionMode mode) { m_compositionMode = mode; }
    // Shown without colour, sublayers included, like a colour-controls filter
    // with saturation 0. Only on screen: renderInContext and renderToImage
    // ignore it, as Core Animation ignores filters there.
    bool isDesaturated() const { return m_desaturated; }
    void setDesaturated(bool desaturated) { m_desaturated = desaturated; }

    // An image stretched over the bounds, upright; null = none.
    QImage contents() const { return m_contents; }
    void setContents(const QImage& image) { m_contents = image; }
    // Pixels per point for bitmaps the layer makes itself (e.g. renderToImage).
    double contentsScale() const { return m_contentsScale; }
    void setContentsScale(double scale) { m_contentsScale = scale; }

    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    // --- painting
    // Paints this layer and its sublayers; the painter's transform is the
    // superlayer's space (y up).
    void render(QPainter& painter) const;
    // Paints this layer in its own space, ignoring its position and
    // transform, like Core Animation's renderInContext.
    void renderInContext(QPainter& painter) const;
    // Paints the tree rooted here into a view whose y axis points down:
    // `viewHeight` is the height of the view in the painter's units.
    void renderInView(QPainter& painter, double viewHeight) const;
    // The bounds at `scale` pixels per point, premultiplied RGBA; a null
    // image when a side comes to less than one pixel.
    QImage renderToImage(double scale) const;

    // Builds the bitmaps that layers of the tree cache (rasterised lines) on
    // all cores before a paint; `world` maps this layer's superlayer space to
    // device pixels. Painting builds whatever is left, so this is optional.
    void prepareConcurrently(const QTransform& world) const;

protected:
    // The layer's own drawing in its own space (y up), between the contents
    // image and the sublayers.
    virtual void drawContents(QPainter& painter) const;
    // Paints the sublayers in z order over the layer's own drawing; a layer
    // with many sublayers that rarely change may paint them from a bitmap.
    virtual void paintSublayers(QPainter& painter) const;
    // Whether drawing under `world` (this layer's space to device pixels)
    // would first build a cached bitmap, and building it; may run on a worker
    // thread, one layer per thread.
    virtual bool needsPreparation(const QTransform& world) const { return false; }
    virtual void prepareContents(const QTransform& world) const {}
    // Whether the sublayers would paint themselves under `world` (so their
    // bitmaps are worth building ahead); false when they come from a bitmap.
    virtual bool paintsSublayersUnder(const QTransform& world) const { return true; }
    // Turns the painter so that y points down inside `rect` (for text and
    // images); call between save() and restore().
    static void unflip(QPainter& painter, const QRectF& rect);

private:
    void paintSelf(QPainter& painter, bool withShadow) const;
    void paintDesaturated(QPainter& painter) const;
    void collectPreparations(const QTransform& world, std::vector<std::pair<const Layer*, QTransform>>& out) const;
    void paintShadow(QPainter& painter) const;
    QPainterPath outline() const;

    QRectF m_bounds;
    QPointF m_position;
    QPointF m_anchorPoint{0.5, 0.5};
    QTransform m_transform;
    double m_zPosition = 0;
    Layer* m_superlayer = nullptr;
    std::vector<std::shared_ptr<Layer>> m_sublayers;
    double m_opacity = 1;
    bool m_hidden = false;
    bool m_desaturated = false;
    bool m_masksToBounds = false;
    QColor m_backgroundColor;
    double m_cornerRadius = 0;
    double m_borderWidth = 0;
    QColor m_borderColor = Qt::black;
    QColor m_shadowColor = Qt::black;
    double m_shadowOpacity = 0;
    QSizeF m_shadowOffset{0, -3};
    double m_shadowRadius = 3;
    QPainter::CompositionMode m_compositionMode = QPainter::CompositionMode_SourceOver;
    QImage m_contents;
    double m_contentsScale = 1;
    QString m_name;
};
