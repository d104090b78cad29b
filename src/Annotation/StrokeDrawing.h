#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "Annotation/Stroke.h"
#include "Platform/TextLayer.h"

class QPainter;

// The drawing of strokes as free functions, shared by the on-screen
// renderers and by the image flattening of saved and copied captures, so a
// saved file never disagrees with the screen. All geometry is in points of
// the annotation layer, y up from its lower-left corner.
namespace StrokeDrawing {

// --- the whole stroke
// Draws `stroke` into `painter`, whose coordinates are y-down with (0, 0) at
// the top-left of an annotation area of `layerSize` points (scale the
// painter for pixels). `background` is the capture under that area (needed
// by blur strokes; without it they draw an opaque gray patch); `zoom`
// scales line widths and font sizes as on screen.
void draw(QPainter& painter, const Stroke& stroke, const QSizeF& layerSize, const QImage* background,
          double zoom = 1.0);
void drawAll(QPainter& painter, const QList<Stroke>& strokes, const QSizeF& layerSize, const QImage* background,
             double zoom = 1.0);

// --- pen, highlighter, eraser
// The smoothed line through the points mapped into `rect`: a circle of
// diameter `lineWidth` for one point, a straight line for two, and for more
// quadratic pieces through the midpoints with the inner points as controls.
QPainterPath penPath(const QList<QPointF>& points, const QRectF& rect, double lineWidth);

// --- text
// The font named `family` (the system font when none is installed under
// that name), with bold applied before italic.
QFont resolveFont(const QString& family, bool bold, bool italic, bool underline);
// The font of a text stroke, "Helvetica" when the stroke names none.
QFont textFont(const Stroke& stroke);
// The stroke's font size in points at `zoom`, 24 when the stroke has none.
double textPixelSize(const Stroke& stroke, double zoom);
// The text box of a text stroke at `zoom`: `width` and `height` times the
// zoom when stored (a missing height is measured from the wrapped text plus
// 5, rounded up); without a width, the text's natural size plus (5, 2).
QSizeF textBoxSize(const Stroke& stroke, double zoom);
// How a text stroke's lines break: at any character within its stored width
// (as in the field it was typed in), not at all without one.
TextLayer::Wrap textWrap(const Stroke& stroke);
// The room the field a text is typed in leaves between its edges and the
// text, on each side, in points at zoom 1; it grows with the zoom as the
// type does.
inline constexpr double textFieldInset = 2;
// The room between a text stroke's box and its text at `zoom`: for a
// stroke typed into the field (it stores the field's width and height) the
// field's, so its lines break and stand where the field showed them; none
// for others, drawn from their box's corner.
double textInset(const Stroke& stroke, double zoom);

// --- blur
// (blurRadius, else lineWidth) * 1.5.
double blurRadius(const Stroke& stroke);
// The bounding rectangle of the mapped points; empty with fewer than 2.
QRectF blurArea(const Stroke& stroke, const QRectF& rect);
// The pixels of `image` under `area` of a layer of `rect` (y flipped),
// widened to whole pixels and cut to the image; empty when nothing is left.
QRect blurCropRect(const QSize& imageSize, const QRectF& rect, const QRectF& area);
// The blurred patch for `area`: the crop blurred from its own pixels alone,
// opaque to its border. Nothing else is laid under or over it: the level of
// a blur is its radius. Null when the crop is empty.
QImage blurredPatch(const QImage& image, const QRectF& rect, const QRectF& area, double radius);
// The fill of a blur patch with no image to blur: gray at the stroke's
// `blurOpacity`, 0.8 when it has none.
QColor blurPlaceholderColor(const Stroke& stroke);

}  // namespace StrokeDrawing
