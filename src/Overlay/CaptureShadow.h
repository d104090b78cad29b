#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

// The soft shadow a pinned capture casts on a compositing desktop. The
// capture's window draws it in a clear margin around the capture itself:
// compositors disagree on whether and how they shadow such windows (picom
// shadows none by default, xfwm4 not ours), so the shadow is ours to draw.
// Painted in nine pieces cut from one small blurred tile, so any size costs
// the same.
class CaptureShadow {
public:
    // Room the shadow takes beyond the capture on every side, in points.
    static constexpr int margin = 20;

    // Paints the shadow of a capture lying at `capture` (points) whose corners
    // are rounded by `radius`, for a screen of `devicePixelRatio`.
    void paint(QPainter& painter, const QRectF& capture, double radius, double devicePixelRatio);

private:
    void makeTile(double radius, double devicePixelRatio);

    QImage tile_;
    double tileRadius_ = -1;
    double tileRatio_ = 0;
};
