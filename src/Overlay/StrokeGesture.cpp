#include "Overlay/StrokeGesture.h"

#include "Annotation/AnnotationLayer.h"
#include "Core/DebugLogger.h"
#include "Core/SwiftText.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayToolState.h"
#include "Overlay/OverlayWindow.h"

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
    // Only the newest segment changed: repainting just its neighbourhood
    // keeps a long stroke from redrawing the whole capture at every step.
    const QList<QPointF>& points = stroke->points;
    if (points.size() < 2) {
        view.update();
        return;
    }
    const QPointF a = view.toWidgetPoint(layer.denormalizedPoint(points[points.size() - 2]));
    const QPointF b = view.toWidgetPoint(layer.denormalizedPoint(points.last()));
    const double margin = stroke->lineWidth * overlay_.metadata().zoom + 4.0;
    view.update(QRectF(a, b).normalized().adjusted(-margin, -margin, margin, margin).toAlignedRect());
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
