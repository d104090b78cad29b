/*
 * Converts between view points, image pixels and normalised stroke coordinates for both crops of a
 * capture. Pixel rectangles are y down and strokes y up, so yUp flips a rectangle before mapPoint
 * uses it to carry stroke points from one rectangle to another. The functions keep no state, so
 * they can be called in any order and give the same result for the same arguments.
 */
#include "Overlay/CropGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double minimumTrimmedPixels = 50;
constexpr double cutMargin = 0.05;

// Takes a point from fractions of `source` to pixels, then to fractions of `target`. With a source
// 200 wide at 0 and a target 100 wide at 50, x 0.25 is pixel 50 and becomes 0. The target's sides
// are divisors and must not be zero.
QPointF mapPoint(QPointF p, const QRectF& source, const QRectF& target)
{
    const double px = source.x() + p.x() * source.width();
    const double py = source.y() + p.y() * source.height();
    return {(px - target.x()) / target.width(), (py - target.y()) / target.height()};
}

// A top-left based pixel rectangle of an image `height` pixels high, y up.
QRectF yUp(const QRect& r, int height)
{
    // In an image 100 high, a rectangle at y 10 with height 20 ends at 30 from the top, so its
    // y-up origin is 70.
    return QRectF(r.x(), height - (r.y() + r.height()), r.width(), r.height());
}

}  // namespace

QRect CropGeometry::selectionPixelRect(const QRectF& viewRect, QSize imagePixels, double viewWidth)
{
    if (viewWidth <= 0 || imagePixels.isEmpty())
        return {};
    // Pixels per view point, used for both axes. For a 200 x 100 image in a view 100 wide it is 2,
    // so a selection at (10, 10) sized 20 x 20 starts at pixel x 20, y 100 - 30 * 2 = 40.
    const double s = imagePixels.width() / viewWidth;
    const double x = viewRect.x() * s;
    const double y = imagePixels.height() - (viewRect.y() + viewRect.height()) * s;
    const double w = viewRect.width() * s;
    const double h = viewRect.height() * s;
    // The whole pixels that cover the rectangle, clipped to the image.
    const int left = int(std::floor(x));
    const int top = int(std::floor(y));
    const int right = int(std::ceil(x + w));
    const int bottom = int(std::ceil(y + h));
    // The two-point QRect constructor includes its second corner, hence the -1: left 20 and right
    // 60 give a width of 40.
    const QRect covering(QPoint(left, top), QPoint(right - 1, bottom - 1));
    return covering.intersected(QRect(QPoint(0, 0), imagePixels));
}

QSizeF CropGeometry::cutWindowSize(QSize pixels, double zoom, double scaleFactor, double maxWidth)
{
    if (pixels.isEmpty() || scaleFactor <= 0)
        return {};
    const double width = std::min(pixels.width() * zoom / scaleFactor, maxWidth);
    // The height follows the width after the cap, which keeps the aspect ratio: 400 x 200 pixels
    // at zoom 1 and scale 2 give 200 x 100, or 150 x 75 under a maximum of 150.
    return {width, width * pixels.height() / pixels.width()};
}

QList<Stroke> CropGeometry::strokesForCut(const QList<Stroke>& strokes, const QRect& pixelRect, QSize imagePixels)
{
    const QRectF source(0, 0, imagePixels.width(), imagePixels.height());
    const QRectF target = yUp(pixelRect, imagePixels.height());
    // The margin is a fraction of the cut, not of the whole image: for a cut 200 pixels wide,
    // points up to 10 pixels beyond its left or right side survive.
    const auto inside = [](QPointF p) {
        return p.x() >= -cutMargin && p.x() <= 1 + cutMargin && p.y() >= -cutMargin && p.y() <= 1 + cutMargin;
    };
    QList<Stroke> result;
    for (const Stroke& stroke : strokes) {
        Stroke moved = stroke;
        moved.points.clear();
        for (const QPointF& p : stroke.points) {
            const QPointF mapped = mapPoint(p, source, target);
            if (inside(mapped))
                moved.points.append(mapped);
        }
        if (moved.points.isEmpty())
            continue;
        result.append(moved);
    }
    return result;
}

std::optional<CropGeometry::Insets> CropGeometry::dragInsets(CropEdge edge, const Insets& anchor, QPointF deltaPoints,
                                                             double scale, QSize basePixels)
{
    const double dx = deltaPoints.x() * scale;
    const double dy = deltaPoints.y() * scale;
    Insets next = anchor;
    // Moving a side inwards raises its inset. With y up, a downward drag has a negative dy, so a
    // top inset of 10 and a dy of -20 give 30.
    switch (edge) {
    case CropEdge::top: next.top = std::max(anchor.top - dy, 0.0); break;
    case CropEdge::bottom: next.bottom = std::max(anchor.bottom + dy, 0.0); break;
    case CropEdge::left: next.left = std::max(anchor.left + dx, 0.0); break;
    case CropEdge::right: next.right = std::max(anchor.right - dx, 0.0); break;
    }
    // Every step starts from the anchor, so rounding never accumulates.
    next.top = std::round(next.top);
    next.bottom = std::round(next.bottom);
    next.left = std::round(next.left);
    next.right = std::round(next.right);
    const double width = basePixels.width() - next.left - next.right;
    const double height = basePixels.height() - next.top - next.bottom;
    // Both limits are strict: a base 200 wide with insets of 75 and 75 leaves exactly 50 and is
    // refused.
    if (!(width > minimumTrimmedPixels && height > minimumTrimmedPixels))
        return std::nullopt;
    return next;
}

GlobalRect CropGeometry::trimmedFrame(CropEdge edge, const GlobalRect& initialFrame, QSizeF newSize)
{
    double x = initialFrame.minX();
    double y = initialFrame.minY();
    // With y up the origin is the lower-left corner, so top and right trims keep it. A bottom trim
    // must raise it: a frame from y 100 to 300 cut to height 150 starts at 150.
    if (edge == CropEdge::bottom)
        y = initialFrame.maxY() - newSize.height();
    else if (edge == CropEdge::left)
        x = initialFrame.maxX() - newSize.width();
    return GlobalRect(x, y, newSize.width(), newSize.height());
}

QRect CropGeometry::trimmedPixelRect(const Insets& insets, QSize basePixels)
{
    // dragInsets has already rounded its insets, so these casts lose nothing from them.
    return QRect(int(insets.left), int(insets.top), int(basePixels.width() - insets.left - insets.right),
                 int(basePixels.height() - insets.top - insets.bottom));
}

QList<Stroke> CropGeometry::retrimStrokes(const QList<Stroke>& strokes, const Insets& from, const Insets& to,
                                          QSize basePixels)
{
    // Equal insets skip the mapping, so the points don't pick up floating-point error from a
    // needless round trip.
    if (from == to)
        return strokes;
    return renormalise(strokes, yUp(trimmedPixelRect(from, basePixels), basePixels.height()),
                       yUp(trimmedPixelRect(to, basePixels), basePixels.height()));
}

QList<Stroke> CropGeometry::renormalise(const QList<Stroke>& strokes, const QRectF& source, const QRectF& target)
{
    // An empty target would make mapPoint divide by zero.
    if (source.isEmpty() || target.isEmpty())
        return strokes;
    QList<Stroke> result;
    result.reserve(strokes.size());
    for (const Stroke& stroke : strokes) {
        Stroke moved = stroke;
        for (QPointF& p : moved.points)
            p = mapPoint(p, source, target);
        result.append(moved);
    }
    return result;
}
