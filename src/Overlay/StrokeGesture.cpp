#include "Overlay/StrokeGesture.h"

#include "Annotation/AnnotationLayer.h"
#include "Core/DebugLogger.h"
#include "Core/SwiftText.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayToolState.h"
#include "Overlay/OverlayWindow.h"

#include <algorithm>

StrokeGesture::StrokeGesture(OverlayWindow& overlay, QPointF viewPoint) : overlay_(overlay)
{
    const QPointF normalized = overlay_.normalizedPoint(viewPoint);
    DebugLogger::shared().log(QStringLiteral("Starting stroke at normalized: ") + SwiftText::point(normalized));
    OverlayWindow::toolState().beginStroke(normalized);
    overlay_.clickTracker().markGesture();
}

void StrokeGesture::move(const Position& position)
{
    OverlayToolState& tools = OverlayWindow::toolState();
    tools.continueStroke(overlay_.normalizedPoint(position.view));
    const std::optional<Stroke>& stroke = tools.currentStroke();
    if (!stroke)
        return;
    const AnnotationLayer& layer = *overlay_.annotationLayer();
    OverlayContentView& view = *overlay_.overlayView();
    overlay_.showStrokeInProgress(*stroke);
    // The line is smoothed through the midpoints between pointer positions,
    // so a new point reshapes the end of the line from the midpoint before
    // the previous point on: the three newest points bound all that changed.
    // Repainting just that keeps a long stroke from redrawing the whole
    // capture at every step, and leaves no stale piece or gap behind however
    // far the pointer jumps between two events.
    const QList<QPointF>& points = stroke->points;
    if (points.size() < 2) {
        view.update();
        return;
    }
    QPointF low = view.toWidgetPoint(layer.denormalizedPoint(points.last()));
    QPointF high = low;
    for (qsizetype i = std::max<qsizetype>(0, points.size() - 3); i < points.size() - 1; ++i) {
        const QPointF at = view.toWidgetPoint(layer.denormalizedPoint(points[i]));
        low = QPointF(std::min(low.x(), at.x()), std::min(low.y(), at.y()));
        high = QPointF(std::max(high.x(), at.x()), std::max(high.y(), at.y()));
    }
    const double margin = stroke->lineWidth * overlay_.metadata().zoom + 4.0;
    view.update(QRectF(low, high).adjusted(-margin, -margin, margin, margin).toAlignedRect());
}

void StrokeGesture::release(QPointF)
{
    finish();
}

void StrokeGesture::cancel()
{
    finish();
}

void StrokeGesture::finish()
{
    if (const std::optional<Stroke> stroke = OverlayWindow::toolState().endStroke())
        overlay_.addStroke(*stroke);
}
