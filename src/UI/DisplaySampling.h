#pragma once

#include "Platform/Desktop.h"
#include "Platform/GlobalGeometry.h"

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The geometry of reading the display under the pointer: from a global point
// to a place on one display, the small rectangles the loupe and the colour
// picker read there, and where their panels stand beside the pointer.
// "Display units" are the display's own points, origin at its top-left corner,
// y down; a read comes back in device pixels (DisplaySampler).
namespace DisplaySampling {

// The screen under a global point, if it has a display identifier.
std::optional<DesktopScreen> displayContext(const Desktop& desktop, GlobalPoint point);

// The display's size in display units.
QSizeF displayPixelSize(const DesktopScreen& screen);

// A global point as a place on the display: the centre of the display pixel
// under it, so the top edge maps to row 0 and the far edges to the last
// column and row.
QPointF pixelPointOnDisplay(GlobalPoint point, const DesktopScreen& screen);

// The rectangle cut to the display and widened to whole units; empty when
// nothing of it lies on the display.
QRect clampedDisplayRect(const QRectF& rect, const DesktopScreen& screen);

// What the loupe reads around display point `p`: about 200 points of panel
// worth of pixels at the magnification.
QRectF loupeSampleRect(QPointF p, double magnification, double devicePixelRatio);
// What the colour picker's 5 x 5 view reads around `p`.
QRectF pickerSampleRect(QPointF p);
// What one colour reading takes around `p`; its middle pixel is the colour.
QRectF colorSampleRect(QPointF p);

// Where the loupe panel of `panel` size centres for pointer `m`: beside and
// below the pointer, kept inside `visibleFrame` and clear of the pointer by
// 24 points; without a visible frame simply 120 points right and below.
GlobalPoint loupeCenter(GlobalPoint m, QSizeF panel, const std::optional<GlobalRect>& visibleFrame);

// The colour HUD's frame of `size` for pointer `m`: beside the loupe panel
// `loupe` when there is one, on the side away from the middle of `screenFrame`
// and inside `visibleFrame`; otherwise below and right of the pointer.
GlobalRect hudFrame(GlobalPoint m, QSizeF size, const std::optional<GlobalRect>& loupe, const GlobalRect& screenFrame,
                    const GlobalRect& visibleFrame);

}  // namespace DisplaySampling
