// The coverage loop below is the hot spot of drawing strokes; it only
// vectorises with the full optimiser.
#pragma GCC optimize("O3", "no-math-errno", "no-trapping-math", "finite-math-only")

#include "Platform/ShapeLayer.h"

#include "Platform/PathFlattening.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Bitmaps larger than this are not kept; the line is drawn directly.
constexpr qint64 kMaxRasterPixels = 8'000'000;

// Coverage of the union of capsules (segments with round ends) of radius
// `halfWidth`: exactly a polyline stroked with round caps and joins, with
// overlaps counted once.
class CoverageMask {
public:
    CoverageMask(QRect area) : m_area(area), m_values(std::size_t(area.width()) * std::size_t(area.height()), 0.0f) {}

    // Raises the mask to the coverage of one segment, measured at pixel centres. The box is
    // clipped to the area, which keeps every write inside m_values.
    void addCapsule(QPointF a, QPointF b, double halfWidth)
    {
        const double reach = halfWidth + 1.0;
        const int left = std::max(m_area.left(), int(std::floor(std::min(a.x(), b.x()) - reach)));
        const int right = std::min(m_area.right(), int(std::ceil(std::max(a.x(), b.x()) + reach)));
        const int top = std::max(m_area.top(), int(std::floor(std::min(a.y(), b.y()) - reach)));
        const int bottom = std::min(m_area.bottom(), int(std::ceil(std::max(a.y(), b.y()) + reach)));
        // Float and branch-free in the inner loop so the compiler can vectorise it.
        const float ax = float(a.x()), ay = float(a.y());
        const float dx = float(b.x() - a.x());
        const float dy = float(b.y() - a.y());
        const float lengthSquared = dx * dx + dy * dy;
        // A zero-length segment gets 0 here instead of a division by zero; t is then 0 and the
        // capsule becomes a disc around `a`.
        const float inverse = lengthSquared > 0 ? 1.0f / lengthSquared : 0.0f;
        // Coverage falls from 1 to 0 over one pixel centred on the outline. With halfWidth 2 the
        // edge is 2.5: a centre 1.5 away gets 1, one 2 away gets 0.5, one 2.5 away gets 0.
        const float edge = float(halfWidth) + 0.5f;
        for (int y = top; y <= bottom; ++y) {
            // Shifted by the area's left edge so that row[x] takes the same x as the capsule
            // coordinates.
            float* row = m_values.data() + std::ptrdiff_t(y - m_area.top()) * m_area.width() - m_area.left();
            const float py = float(y) + 0.5f - ay;
            for (int x = left; x <= right; ++x) {
                const float px = float(x) + 0.5f - ax;
                // Position of the nearest point along the segment; clamping it to 0..1 is what
                // makes the ends round.
                const float t = std::fmin(std::fmax((px * dx + py * dy) * inverse, 0.0f), 1.0f);
                const float ex = px - t * dx;
                const float ey = py - t * dy;
                const float coverage = std::fmin(std::fmax(edge - std::sqrt(ex * ex + ey * ey), 0.0f), 1.0f);
                // The maximum, not the sum, so a translucent line does not darken where segments
                // meet or cross.
                row[x] = std::fmax(row[x], coverage);
            }
        }
    }

    QImage tinted(const QColor& color) const
    {
        QImage image(m_area.size(), QImage::Format_ARGB32_Premultiplied);
        // Coverage scales all four premultiplied channels alike, as the image format requires. Red
        // at alpha 128 premultiplies to red 128, and coverage 0.25 leaves red 32, alpha 32.
        const QRgb premultiplied = qPremultiply(color.rgba());
        const float channels[4] = {float(qAlpha(premultiplied)), float(qRed(premultiplied)),
                                   float(qGreen(premultiplied)), float(qBlue(premultiplied))};
        for (int y = 0; y < m_area.height(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            const float* in = m_values.data() + std::ptrdiff_t(y) * m_area.width();
            for (int x = 0; x < m_area.width(); ++x) {
                const float c = in[x];
                out[x] = c <= 0 ? 0
                                : qRgba(int(channels[1] * c + 0.5f), int(channels[2] * c + 0.5f),
                                        int(channels[3] * c + 0.5f), int(channels[0] * c + 0.5f));
            }
        }
        return image;
    }

private:
    QRect m_area;
    std::vector<float> m_values;
};

}  // namespace

bool ShapeLayer::rasterizable(const QTransform& world) const
{
    const bool fills = m_fillColor.isValid() && m_fillColor.alpha() > 0;
    const bool strokes = m_strokeColor.isValid() && m_strokeColor.alpha() > 0 && m_lineWidth > 0;
    // The mask knows only round-ended segments, hence no fill and no other cap or join. Rotation
    // and shear are ruled out because the cache is keyed on m11 and m22 alone.
    return m_shouldRasterize && strokes && !fills && m_lineCap == Qt::RoundCap && m_lineJoin == Qt::RoundJoin
           && world.m12() == 0 && world.m21() == 0 && world.type() <= QTransform::TxScale && !m_path.isEmpty();
}

bool ShapeLayer::needsPreparation(const QTransform& world) const
{
    return rasterizable(world)
           && !(m_cache.generation == m_generation && m_cache.m11 == world.m11() && m_cache.m22 == world.m22());
}

// Fills the mutable cache although const, and takes no lock, so one layer must not be prepared on
// two threads at once.
bool ShapeLayer::prepareRaster(const QTransform& world) const
{
    if (!rasterizable(world))
        return false;
    // A matching key with a null image records an earlier refusal, so an oversized line is not
    // flattened again until a setter or the scale changes the key.
    if (m_cache.generation == m_generation && m_cache.m11 == world.m11() && m_cache.m22 == world.m22())
        return !m_cache.image.isNull();

    m_cache = RasterCache{};
    m_cache.generation = m_generation;
    m_cache.m11 = world.m11();
    m_cache.m22 = world.m22();
    // The translation is left out so that a moved layer can reuse its bitmap; drawContents() adds
    // it back.
    const QTransform scaleOnly(world.m11(), 0, 0, world.m22(), 0, 0);
    // The absolute value allows for a flipped axis: width 3 under scales 2 and -2 gives sqrt(4) *
    // 3 / 2 = 3. Unequal scales share their geometric mean, as a capsule has a single radius.
    const double halfWidth = m_lineWidth * std::sqrt(std::abs(world.m11() * world.m22())) / 2;
    const QList<QPolygonF> polygons = PathFlattening::flattened(m_path, scaleOnly);
    QRectF extent;
    for (const QPolygonF& polygon : polygons)
        extent = extent.united(polygon.boundingRect());
    // Room for the half width and the soft edge beyond it.
    extent.adjust(-halfWidth - 1, -halfWidth - 1, halfWidth + 1, halfWidth + 1);
    const QRect area(QPoint(int(std::floor(extent.left())), int(std::floor(extent.top()))),
                     QPoint(int(std::ceil(extent.right())), int(std::ceil(extent.bottom()))));
    // The key is already stored at this point, so the refusal is remembered. Widening to 64 bits
    // keeps the product from overflowing.
    if (area.isEmpty() || qint64(area.width()) * area.height() > kMaxRasterPixels)
        return false;

    CoverageMask mask(area);
    for (const QPolygonF& polygon : polygons) {
        // Neighbouring capsules share an endpoint, and their round ends there form the round join.
        for (qsizetype i = 1; i < polygon.size(); ++i)
            mask.addCapsule(polygon.at(i - 1), polygon.at(i), halfWidth);
    }
    m_cache.image = mask.tinted(m_strokeColor);
    m_cache.origin = area.topLeft();
    return true;
}

void ShapeLayer::drawContents(QPainter& painter) const
{
    if (m_path.isEmpty())
        return;
    const QTransform world = painter.worldTransform();
    if (prepareRaster(world)) {
        // Rounded to whole pixels so the bitmap is copied without resampling: origin -3 with dx
        // 10.6 lands at 8. The line can sit up to half a pixel off its exact place on each axis.
        const QPoint target(m_cache.origin.x() + qRound(world.dx()), m_cache.origin.y() + qRound(world.dy()));
        // Only the transform changes here: cheaper to put it back than to
        // save and restore the whole painter state, once per stroke.
        painter.setWorldTransform(QTransform());
        painter.drawImage(target, m_cache.image);
        painter.setWorldTransform(world);
        return;
    }
    const bool fills = m_fillColor.isValid() && m_fillColor.alpha() > 0;
    const bool strokes = m_strokeColor.isValid() && m_strokeColor.alpha() > 0 && m_lineWidth > 0;
    if (!fills && !strokes)
        return;
    painter.setBrush(fills ? QBrush(m_fillColor) : QBrush(Qt::NoBrush));
    // The width stays in layer units here, since the painter's transform scales the pen.
    painter.setPen(strokes ? QPen(QBrush(m_strokeColor), m_lineWidth, Qt::SolidLine, m_lineCap, m_lineJoin)
                           : QPen(Qt::NoPen));
    painter.drawPath(m_path);
}
