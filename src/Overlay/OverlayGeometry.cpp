/*
 * Computes window sizes, zoom steps, window positions and text field frames from its arguments
 * alone, keeping no state. Limits are nested min and max calls, and the outer one wins when the
 * two conflict. A growing text field takes its width first, since its text is measured for height
 * at that width, and is then moved into view.
 */
#include "Overlay/OverlayGeometry.h"

#include <algorithm>
#include <cmath>

QSizeF OverlayGeometry::windowSize(QSize pixels, double zoom, double scale)
{
    // 800 pixels at zoom 1.5 on a screen of scale 2 give 600 points. The result may be fractional,
    // and the scale must not be zero.
    return {pixels.width() * zoom / scale, pixels.height() * zoom / scale};
}

bool OverlayGeometry::isZoomLevel(double zoom, std::span<const double> levels)
{
    return std::find(levels.begin(), levels.end(), zoom) != levels.end();
}

double OverlayGeometry::sanitizedZoom(double zoom, std::span<const double> levels)
{
    return std::isfinite(zoom) && isZoomLevel(zoom, levels) ? zoom : 1.0;
}

double OverlayGeometry::nextZoom(double zoom, std::span<const double> levels)
{
    if (levels.empty())
        return zoom;
    const auto found = std::find(levels.begin(), levels.end(), zoom);
    const std::size_t index = found == levels.end() ? 0 : std::size_t(found - levels.begin());
    // The remainder wraps the last level to the first: with levels 1, 1.5 and 2, zoom 2 gives
    // index 3 % 3 = 0, so 1.
    return levels[(index + 1) % levels.size()];
}

QPointF OverlayGeometry::initialOrigin(const QRectF& captureRect, const QRectF& visible, QSizeF size)
{
    // With a visible area from 0 to 1000 and a capture at 900, a window 300 wide moves to 700. One
    // 1200 wide gets -200 from the min, which the outer max raises to 0.
    const double x = std::max(visible.x(), std::min(captureRect.x(), visible.x() + visible.width() - size.width()));
    const double y = std::max(visible.y(), std::min(captureRect.y(), visible.y() + visible.height() - size.height()));
    return {x, y};
}

QPointF OverlayGeometry::originKeepingCentre(const QRectF& oldFrame, QSizeF newSize)
{
    const double midX = oldFrame.x() + oldFrame.width() / 2.0;
    const double midY = oldFrame.y() + oldFrame.height() / 2.0;
    return {midX - newSize.width() / 2.0, midY - newSize.height() / 2.0};
}

QRectF OverlayGeometry::constrainFrame(const QRectF& proposed, const std::optional<QRectF>& screenFrame)
{
    if (!screenFrame)
        return proposed;
    const QRectF& f = *screenFrame;
    const double w = proposed.width();
    const double h = proposed.height();
    // min(max(...)) rather than std::clamp: when the lower bound passes the
    // upper one the upper bound must win, which clamp leaves undefined.
    const double x = std::min(std::max(proposed.x(), f.x() - w + kVisibleStrip), f.x() + f.width() - kVisibleStrip);
    // For a screen from 0 to 1000 and a height of 200, y stays between -136 and 936, leaving 64
    // points on screen at either end.
    const double y = std::min(std::max(proposed.y(), f.y() - h + kVisibleStrip), f.y() + f.height() - kVisibleStrip);
    return {x, y, w, h};
}

QPointF OverlayGeometry::normalizedPoint(QPointF viewPoint, const QRectF& layerFrame)
{
    if (layerFrame.width() <= 0 || layerFrame.height() <= 0)
        return {0, 0};
    // Not clamped: a point outside the layer gives values below 0 or above 1, which
    // denormalizedPoint maps back to the same place.
    return {(viewPoint.x() - layerFrame.x()) / layerFrame.width(),
            (viewPoint.y() - layerFrame.y()) / layerFrame.height()};
}

QPointF OverlayGeometry::denormalizedPoint(QPointF normalized, const QRectF& layerFrame)
{
    return {layerFrame.x() + normalized.x() * layerFrame.width(),
            layerFrame.y() + normalized.y() * layerFrame.height()};
}

double OverlayGeometry::pixelsPerPoint(QSize imagePixels, QSizeF viewSize)
{
    if (viewSize.width() <= 0 || viewSize.height() <= 0)
        return 1.0;
    return (imagePixels.width() / viewSize.width() + imagePixels.height() / viewSize.height()) / 2.0;
}

double OverlayGeometry::textFieldWidth(double viewWidth, double x, std::optional<double> storedWidth, double zoom)
{
    const double room = viewWidth - x - kTextFieldMargin;
    // Only the wanted width scales with zoom. In a view 400 wide, a field at x 350 gets 44 points
    // instead of 100.
    const double wanted = storedWidth.value_or(kTextFieldDefaultWidth) * zoom;
    return std::max(0.0, std::min(wanted, room));
}

double OverlayGeometry::grownTextFieldWidth(double viewWidth, double x, double measuredWidth, double zoom)
{
    // The minimum is applied last and beats the room: with 20 points left at zoom 1 the field is
    // still 50 wide, and textFieldKeptInView can shift it left.
    const double room = viewWidth - x - kTextFieldMargin;
    // Rounded up: a field rounded narrower would break its last letter off.
    return std::max(kTextFieldMinimumWidth * zoom, std::min(std::ceil(measuredWidth + 10.0 * zoom), room));
}

double OverlayGeometry::grownTextFieldHeight(double measuredHeight, double zoom)
{
    return std::max(kTextFieldMinimumHeight * zoom, std::ceil(measuredHeight) + 10.0 * zoom);
}

QRectF OverlayGeometry::textFieldKeptInView(const QRectF& field, QSizeF viewSize)
{
    QRectF kept = field;
    // The field is only moved, never resized: 100 wide at x 350 in a view 400 wide, it moves to
    // 294.
    const double right = viewSize.width() - kTextFieldMargin;
    if (kept.right() > right)
        kept.moveLeft(std::max(0.0, right - kept.width()));
    // y up: top() is the field's bottom edge. A field taller than the view
    // keeps its first line in sight.
    if (kept.top() < 0)
        kept.moveTop(kept.height() <= viewSize.height() ? 0.0 : viewSize.height() - kept.height());
    return kept;
}

