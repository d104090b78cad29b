#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>
#include <span>

// The arithmetic of a pinned capture's size and place, free of any window so it
// can be checked on its own. Rectangles and points are in global points with y
// up (the desktop's own space) unless a name says otherwise; view points are a
// content view's own points, y up from its lower-left corner.
class OverlayGeometry {
public:
    // Points that `pixels` cover at `zoom` on a screen with backing `scale`.
    static QSizeF windowSize(QSize pixels, double zoom, double scale);

    // Exact membership: a zoom only counts when it is one of the levels.
    static bool isZoomLevel(double zoom, std::span<const double> levels);
    // The zoom a restored record may start with: anything that is not finite or
    // not a level would size the window nonsensically, so it becomes 1.0.
    static double sanitizedZoom(double zoom, std::span<const double> levels);
    // The next level after `zoom`, wrapping; a zoom off the table counts as
    // the first level's position, so its successor is the second level.
    static double nextZoom(double zoom, std::span<const double> levels);

    // Keeps a window of `size` at the capture's place, pushed left and down
    // only as far as it takes to stay inside `visible`; a window larger than
    // `visible` starts at its left or bottom edge.
    static QPointF initialOrigin(const QRectF& captureRect, const QRectF& visible, QSizeF size);
    // Origin of a window of `newSize` that keeps the centre of `oldFrame`.
    static QPointF originKeepingCentre(const QRectF& oldFrame, QSizeF newSize);
    // Lets a window go partly off its screen but keeps a 64-point strip on it.
    // Without a screen the proposal stands.
    static QRectF constrainFrame(const QRectF& proposed, const std::optional<QRectF>& screenFrame);

    // View point to a point normalised to the annotation layer's frame
    // (0 to 1, y up); (0, 0) for a layer without area.
    static QPointF normalizedPoint(QPointF viewPoint, const QRectF& layerFrame);
    // Normalised point back to view points.
    static QPointF denormalizedPoint(QPointF normalized, const QRectF& layerFrame);

    // Image pixels per view point, averaged over both axes; 1 for an empty view.
    static double pixelsPerPoint(QSize imagePixels, QSizeF viewSize);

    // The sizes of an in-place text field are those of the text stroke it
    // becomes, at the zoom: its type, and with it these sizes, grow with
    // the zoom, so a text's stored size is the same whatever the zoom it was
    // typed at. Only the margin to the view's edge is the view's own.
    //
    // Width of a new in-place text field opened at x: 100 points, or the
    // edited annotation's width, at this zoom, never past the view's right
    // edge less a 6-point margin (and never negative).
    static double textFieldWidth(double viewWidth, double x, std::optional<double> storedWidth, double zoom);
    // Size of a text field whose text measures `measuredWidth` unwrapped and
    // `measuredHeight` high when wrapped at the resulting width: 10 points
    // more each way, at least 50 x 40, at this zoom; whole points wide.
    static double grownTextFieldWidth(double viewWidth, double x, double measuredWidth, double zoom = 1);
    static double grownTextFieldHeight(double measuredHeight, double zoom = 1);
    // A text field's frame (view points, y up) moved just enough to lie
    // inside the view: left of the right edge's margin and above the bottom
    // edge, never past the left or top edge where it fits at all.
    static QRectF textFieldKeptInView(const QRectF& field, QSizeF viewSize);

    static constexpr double kVisibleStrip = 64.0;
    static constexpr double kTextFieldMargin = 6.0;
    static constexpr double kTextFieldMinimumHeight = 40.0;
    static constexpr double kTextFieldMinimumWidth = 50.0;
    static constexpr double kTextFieldDefaultWidth = 100.0;
};
