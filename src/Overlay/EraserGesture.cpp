/*
 * Turns a release into one eraseStroke call at that point, converted to normalised coordinates;
 * moves and cancelling do nothing.
 */
#include "Overlay/EraserGesture.h"

#include "Overlay/OverlayWindow.h"

EraserGesture::EraserGesture(OverlayWindow& overlay) : overlay_(overlay) {}

void EraserGesture::move(const Position&) {}

void EraserGesture::release(QPointF viewPoint)
{
    overlay_.eraseStroke(overlay_.normalizedPoint(viewPoint));
}

void EraserGesture::cancel() {}
