#pragma once

#include "Annotation/Stroke.h"
#include "Overlay/CropEdge.h"
#include "Platform/GlobalGeometry.h"

#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

// The arithmetic of both crops of a pinned capture, kept apart from the
// window so it is checked without a screen. Pixel rectangles of an image are
// top-left based (y down); stroke rectangles are in the same pixels but y up,
// like the strokes themselves.
class CropGeometry {
public:
    // How many pixels an edge trim takes off each side of the uncropped image.
    struct Insets {
        double top = 0;
        double bottom = 0;
        double left = 0;
        double right = 0;
        bool operator==(const Insets&) const = default;
        bool isZero() const { return top == 0 && bottom == 0 && left == 0 && right == 0; }
    };

    // --- Selection crop ---------------------------------------------------------
    // The whole pixels of an image of `imagePixels` that a selection covers,
    // clipped to the image. `viewRect` is in view points (origin lower-left,
    // y up) over a view `viewWidth` points wide that shows the whole image.
    static QRect selectionPixelRect(const QRectF& viewRect, QSize imagePixels, double viewWidth);

    // The window content size for a cut of `pixels`: pixels x zoom / the
    // capture's scale factor, so the cut keeps the size it had on screen; no
    // wider than `maxWidth` (the screen), the height by the aspect ratio.
    static QSizeF cutWindowSize(QSize pixels, double zoom, double scaleFactor, double maxWidth);

    // Strokes normalised to a whole image of `imagePixels`, renormalised to the
    // cut `pixelRect` (top-left based) of it. A point survives when both new
    // coordinates lie within -0.05 to 1.05; a stroke left without points is
    // dropped; every other field is kept.
    static QList<Stroke> strokesForCut(const QList<Stroke>& strokes, const QRect& pixelRect, QSize imagePixels);

    // --- Edge crop ----------------------------------------------------------------
    // The insets after the pointer moved `deltaPoints` (y up) from where a drag
    // on `edge` began with `anchor`, at `scale` pixels per point: only the
    // dragged side changes, never below 0, rounded to whole pixels. Absent when
    // the rest of `basePixels` would be 50 pixels or fewer either way.
    static std::optional<Insets> dragInsets(CropEdge edge, const Insets& anchor, QPointF deltaPoints, double scale,
                                            QSize basePixels);

    // The window frame for a trimmed size: the side opposite the dragged one
    // stays where it was when the drag began.
    static GlobalRect trimmedFrame(CropEdge edge, const GlobalRect& initialFrame, QSizeF newSize);

    // The part of the uncropped image that a trim leaves, top-left based.
    static QRect trimmedPixelRect(const Insets& insets, QSize basePixels);

    // Strokes normalised to the image trimmed by `from` re-expressed for the
    // image trimmed by `to` (both of the same uncropped image). Points outside
    // the new image are kept, so a side dragged back out shows them again.
    static QList<Stroke> retrimStrokes(const QList<Stroke>& strokes, const Insets& from, const Insets& to,
                                       QSize basePixels);

    // --- Shared ----------------------------------------------------------------------
    // Strokes normalised to `source` re-expressed relative to `target`, both in
    // one y-up pixel space. Keeps every point.
    static QList<Stroke> renormalise(const QList<Stroke>& strokes, const QRectF& source, const QRectF& target);
};
