/*
 * Maps a rectangle in global points, y up, to whole display pixels, y down. resolve() looks up the
 * screen, derives its scale, clips the rectangle to it, flips the vertical axis and rounds
 * outward, giving up as soon as too little is left. expectedPixelSize() works from sizes alone,
 * without clipping or position, so its answer can differ from the resolved rectangle.
 */
#include "Capture/CaptureGeometry.h"

#include "Platform/Desktop.h"

#include <cmath>

namespace {

constexpr double kPixelSlack = 1e-6;
constexpr double kMinimumSourcePoints = 0.5;
constexpr double kMinimumPixels = 1.0;

}  // namespace

QRectF CaptureGeometry::roundedOutward(const QRectF& rect)
{
    const QRectF r = rect.normalized();
    // The slack pulls near-whole edges back: a left edge of 19.9999999 gives 20 rather than 19,
    // and a right edge of 30.0000001 gives 30 rather than 31.
    const double left = std::floor(r.left() + kPixelSlack);
    const double top = std::floor(r.top() + kPixelSlack);
    const double right = std::ceil(r.left() + r.width() - kPixelSlack);
    const double bottom = std::ceil(r.top() + r.height() - kPixelSlack);
    return QRectF(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
}

QSize CaptureGeometry::displayPixelSize(const GlobalRect& framePoints, double devicePixelRatio)
{
    return QSize(int(std::lround(std::abs(framePoints.width) * devicePixelRatio)),
                 int(std::lround(std::abs(framePoints.height) * devicePixelRatio)));
}

CaptureResult<CaptureGeometry> CaptureGeometry::resolve(const GlobalRect& rect, DisplayID displayID)
{
    return resolve(rect, displayID, Desktop::shared());
}

CaptureResult<CaptureGeometry> CaptureGeometry::resolve(const GlobalRect& rect, DisplayID displayID,
                                                        const Desktop& desktop)
{
    const std::optional<DesktopScreen> screen = desktop.screenFor(displayID);
    if (!screen)
        return CaptureError::displayNotFound;

    const GlobalRect frame = screen->frame;
    const QSize pixels = displayPixelSize(frame, screen->devicePixelRatio);
    // Must come before the scales below, which divide by these sides.
    if (frame.width <= 0 || frame.height <= 0)
        return CaptureError::captureFailedUnknown;

    CaptureGeometry geometry;
    geometry.screenFramePoints = frame;
    // Derived from the rounded pixel size, so the full frame maps exactly onto the display: 1707
    // points at ratio 1.5 make 2560.5, rounded to 2561, and a scale of about 1.5003.
    geometry.scaleX = pixels.width() / frame.width;
    geometry.scaleY = pixels.height() / frame.height;

    const GlobalRect local(rect.minX() - frame.minX(), rect.minY() - frame.minY(), std::abs(rect.width),
                           std::abs(rect.height));
    geometry.sourceRectPoints = local.intersected(GlobalRect(0, 0, frame.width, frame.height));
    if (geometry.sourceRectPoints.width <= kMinimumSourcePoints
        || geometry.sourceRectPoints.height <= kMinimumSourcePoints)
        return CaptureError::legacyCaptureFailed;

    const GlobalRect& source = geometry.sourceRectPoints;
    // The top edge in pixels is measured down from the frame's top: with height 900, maxY 800 and
    // scale 2 it is (900 - 800) * 2 = 200.
    const QRectF converted(source.minX() * geometry.scaleX, (frame.height - source.maxY()) * geometry.scaleY,
                           source.width * geometry.scaleX, source.height * geometry.scaleY);
    // Clipping comes before rounding; the display's edges are whole, so rounding outward cannot
    // leave it again.
    geometry.localPixelRect = roundedOutward(converted.intersected(QRectF(QPointF(0, 0), QSizeF(pixels))));
    if (geometry.localPixelRect.width() <= kMinimumPixels || geometry.localPixelRect.height() <= kMinimumPixels)
        return CaptureError::legacyCaptureFailed;
    return geometry;
}

QSize CaptureGeometry::expectedPixelSize(const QSizeF& selectionRectPoints, const GlobalRect& screenFramePoints,
                                         const QSize& displayPixelSize)
{
    if (screenFramePoints.width <= 0 || screenFramePoints.height <= 0)
        return QSize(0, 0);
    // A 10.5-point width at scale 2 gives 21, while resolve() may cover 22 pixels if that span
    // starts at 10.25 points (20.5 to 41.5, widened to 20 to 42).
    const double width = selectionRectPoints.width() * (displayPixelSize.width() / screenFramePoints.width);
    const double height = selectionRectPoints.height() * (displayPixelSize.height() / screenFramePoints.height);
    // std::round rounds halves away from zero, as the size is meant to.
    return QSize(int(std::round(width)), int(std::round(height)));
}
