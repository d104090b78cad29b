#pragma once

#include "Capture/CaptureResult.h"
#include "Platform/GlobalGeometry.h"
#include "Platform/ScreenGrabber.h"

#include <QImage>
#include <QList>
#include <QPointF>

#include <optional>

class Desktop;
struct DesktopScreen;

// The whole-display grab cut down to a region, and the display look-up the
// region selector uses to learn which display a drag began on.
class LegacyCaptureEngine {
public:
    // The display list is read with room for this many displays.
    static constexpr int maxDisplayCount = 16;

    // `point` is in display-services space: origin at the primary screen's
    // top-left corner, y down. The display that contains it (half-open, the
    // first in screen order), else the primary display; 0 without screens.
    static DisplayID displayID(QPointF point, const Desktop& desktop);
    static DisplayID displayID(QPointF point);

    // The displays in screen order, at most maxDisplayCount of them.
    static QList<DisplayID> getAllDisplayIDs(const Desktop& desktop);
    static QList<DisplayID> getAllDisplayIDs();

    // What a capture needs from the screen list, read on the GUI thread when
    // the capture is asked for, so that it takes the display asked for even if
    // the screen list changes before the grab.
    struct Target {
        DisplayID displayID = 0;
        std::optional<GlobalRect> frame;  // absent: no screen has the identifier
        double devicePixelRatio = 1.0;
        ScreenGrabber::Job grab;
    };
    static Target target(DisplayID displayID, const Desktop& desktop, ScreenGrabber& grabber);

    // The image of `rect` (global points) on the target's display, in device
    // pixels. Fails with displayNotFound, captureFailedUnknown (the screen has
    // no area) or legacyCaptureFailed (too small a region, or no grab). Runs
    // on the GUI thread, like the target's grab.
    static CaptureResult<QImage> captureRegion(const GlobalRect& rect, const Target& target);
    static CaptureResult<QImage> captureFullScreen(const Target& target);

    // The same on the GUI thread, with the shared desktop and grabber.
    static CaptureResult<QImage> captureRegion(const GlobalRect& rect, DisplayID displayID);
    static CaptureResult<QImage> captureFullScreen(DisplayID displayID);
};
