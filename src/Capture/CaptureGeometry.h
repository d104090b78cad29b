#pragma once

#include "Capture/CaptureResult.h"
#include "Platform/GlobalGeometry.h"

#include <QRectF>
#include <QSize>
#include <QSizeF>

class Desktop;

// Where a rectangle in global points lands in one display's pixels. Callers
// rely on the exact numbers: the pixel rectangle has whole edges rounded
// outward, so a capture never loses a partly covered pixel row.
struct CaptureGeometry {
    GlobalRect screenFramePoints;  // the screen's frame, global points (y up)
    GlobalRect sourceRectPoints;   // the part on the screen, points from the screen's bottom-left
    QRectF localPixelRect;         // the same in display pixels from the top-left, whole edges
    double scaleX = 0;             // display pixels per point
    double scaleY = 0;

    bool operator==(const CaptureGeometry&) const = default;

    // Fails with displayNotFound (no such screen), captureFailedUnknown (the
    // screen has no area) or legacyCaptureFailed (too little of the rectangle
    // lies on the screen).
    static CaptureResult<CaptureGeometry> resolve(const GlobalRect& rect, DisplayID displayID,
                                                  const Desktop& desktop);
    static CaptureResult<CaptureGeometry> resolve(const GlobalRect& rect, DisplayID displayID);

    // The pixel size a selection should come out at, each side rounded to the
    // nearest pixel with halves away from zero; (0, 0) for a frame without area.
    static QSize expectedPixelSize(const QSizeF& selectionRectPoints, const GlobalRect& screenFramePoints,
                                   const QSize& displayPixelSize);

    // A display's size in pixels: its frame times its device pixel ratio.
    static QSize displayPixelSize(const GlobalRect& framePoints, double devicePixelRatio);

    // The rectangle with its edges moved out to whole pixels. Products such as
    // 10.15 × 2 land a hair beside the whole pixel they mean; that hair is not
    // allowed to widen the rectangle by a pixel.
    static QRectF roundedOutward(const QRectF& rect);
};
