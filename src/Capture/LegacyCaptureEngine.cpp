/*
 * Captures a region by grabbing the whole display and cropping the result. A Target is filled
 * first from the screen list, then captureRegion converts global points to image pixels, runs the
 * target's grab and crops. The full-screen calls pass the display's own frame through that same
 * path, and the overloads without a Desktop use the shared objects.
 */
#include "Capture/LegacyCaptureEngine.h"

#include "Capture/CaptureGeometry.h"
#include "Capture/ImageCropper.h"
#include "Core/Logger.h"
#include "Core/SwiftText.h"
#include "Platform/Desktop.h"

#include <QElapsedTimer>

namespace {

QString rectText(const QRectF& rect)
{
    return SwiftText::rect(rect);
}

QString milliseconds(const QElapsedTimer& timer)
{
    return QString::number(double(timer.nsecsElapsed()) / 1e6, 'f', 1) + QStringLiteral("ms");
}

}  // namespace

DisplayID LegacyCaptureEngine::displayID(QPointF point, const Desktop& desktop)
{
    const std::optional<DesktopScreen> primary = desktop.primaryScreen();
    // The fallback for a point outside every screen, for example in a gap between monitors of
    // different heights.
    DisplayID answer = primary ? primary->displayID : 0;
    // The point arrives with y down, while screen frames are in global points, so it must be
    // converted before the contains test.
    const GlobalPoint global = desktop.fromDisplaySpace(point);
    for (const DesktopScreen& screen : desktop.screens()) {
        if (screen.frame.contains(global))
            return screen.displayID;
    }
    return answer;
}

DisplayID LegacyCaptureEngine::displayID(QPointF point)
{
    return displayID(point, Desktop::shared());
}

QList<DisplayID> LegacyCaptureEngine::getAllDisplayIDs(const Desktop& desktop)
{
    QList<DisplayID> ids;
    for (const DesktopScreen& screen : desktop.screens()) {
        // Checked before appending, so the list stops at exactly maxDisplayCount entries and later
        // screens are dropped.
        if (ids.size() == maxDisplayCount)
            break;
        ids.append(screen.displayID);
    }
    return ids;
}

QList<DisplayID> LegacyCaptureEngine::getAllDisplayIDs()
{
    return getAllDisplayIDs(Desktop::shared());
}

LegacyCaptureEngine::Target LegacyCaptureEngine::target(DisplayID displayID, const Desktop& desktop,
                                                        ScreenGrabber& grabber)
{
    Target target;
    target.displayID = displayID;
    if (const std::optional<DesktopScreen> screen = desktop.screenFor(displayID)) {
        target.frame = screen->frame;
        target.devicePixelRatio = screen->devicePixelRatio;
        // Only prepares the job; the pixels are read when captureRegion calls it. For an unknown
        // display the frame stays unset, which captureRegion reports as displayNotFound.
        target.grab = grabber.prepareGrab(displayID);
    }
    return target;
}

CaptureResult<QImage> LegacyCaptureEngine::captureRegion(const GlobalRect& rect, const Target& target)
{
    Logger& log = Logger::shared();
    log.info(QStringLiteral("LegacyCaptureEngine.captureRegion called (Static)"));
    QElapsedTimer timer;
    timer.start();

    if (!target.frame || !target.grab) {
        log.error(QStringLiteral("Legacy capture failed: display %1 not found").arg(target.displayID));
        return CaptureError::displayNotFound;
    }
    const GlobalRect frame = *target.frame;
    // A screen without area would divide by zero below; the geometry resolver
    // refuses it with the same error.
    if (frame.width <= 0 || frame.height <= 0) {
        log.error(QStringLiteral("Legacy capture failed: display %1 has no area").arg(target.displayID));
        return CaptureError::captureFailedUnknown;
    }
    const QSize bounds = CaptureGeometry::displayPixelSize(frame, target.devicePixelRatio);
    // Scales come from the whole-pixel size rather than from devicePixelRatio, so the full frame
    // maps exactly onto bounds even when that size was rounded; the two axes may then differ
    // slightly.
    const double scaleX = bounds.width() / frame.width;
    const double scaleY = bounds.height() / frame.height;

    const double localX = rect.minX() - frame.minX();
    const double localMaxY = rect.maxY() - frame.minY();
    // Global y grows upwards and image rows grow downwards, so the region's top row is measured
    // from its maxY. With a frame 1000 points high at minY 0, a region at y 100 with height 200
    // has localMaxY 300 and starts 700 points down, which is row 1400 at scaleY 2.
    const QRectF localPixels(localX * scaleX, (frame.height - localMaxY) * scaleY, std::abs(rect.width) * scaleX,
                             std::abs(rect.height) * scaleY);
    // Clips to the display first and rounds outward afterwards, so partly covered edge pixels are
    // kept.
    const QRectF clamped =
        CaptureGeometry::roundedOutward(localPixels.intersected(QRectF(QPointF(0, 0), QSizeF(bounds))));

    log.info(QStringLiteral("Legacy capture rect conversion: points=") + rectText(QRectF(rect.x, rect.y, rect.width, rect.height))
             + QStringLiteral(" localPixels=") + rectText(localPixels) + QStringLiteral(" clamped=") + rectText(clamped)
             + QStringLiteral(" scale=(") + QString::number(scaleX, 'f', 3) + QStringLiteral(", ")
             + QString::number(scaleY, 'f', 3) + QStringLiteral(")"));

    // Each side must be more than one pixel: 2x2 passes, 1x500 fails. Testing here avoids grabbing
    // a display for nothing.
    if (clamped.width() <= 1 || clamped.height() <= 1) {
        log.error(QStringLiteral("Legacy capture failed: clamped capture rect too small"));
        return CaptureError::legacyCaptureFailed;
    }

    const QImage display = target.grab();
    // The grab may come back a pixel off the frame × scale size under
    // fractional scaling; the cropper clips to what is really there.
    const std::optional<QImage> image = ImageCropper::crop(display, clamped.toRect());
    // Also covers a grab that came back null, since the cropper returns nothing for a null source.
    if (!image) {
        log.error(QStringLiteral("Screen grab returned no image"));
        return CaptureError::legacyCaptureFailed;
    }
    log.info(QStringLiteral("Screen grab success. Image size: %1x%2").arg(image->width()).arg(image->height()));
    log.info(QStringLiteral("Legacy capture completed in ") + milliseconds(timer));
    return *image;
}

CaptureResult<QImage> LegacyCaptureEngine::captureFullScreen(const Target& target)
{
    // Without a frame the empty rectangle is never used: captureRegion checks target.frame first
    // and returns displayNotFound.
    return captureRegion(target.frame.value_or(GlobalRect()), target);
}

CaptureResult<QImage> LegacyCaptureEngine::captureRegion(const GlobalRect& rect, DisplayID displayID)
{
    return captureRegion(rect, target(displayID, Desktop::shared(), ScreenGrabber::shared()));
}

CaptureResult<QImage> LegacyCaptureEngine::captureFullScreen(DisplayID displayID)
{
    return captureFullScreen(target(displayID, Desktop::shared(), ScreenGrabber::shared()));
}
