// Clicks, double clicks and the close-click preference.
#include "Overlay/OverlayWindow.h"

#include "Annotation/AnnotationLayer.h"
#include "Core/AppSettings.h"
#include "Core/DebugLogger.h"
#include "Overlay/OverlayClickRules.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayWindowDelegate.h"

namespace {

OverlayClickRules::State clickState(const OverlayWindow& overlay)
{
    OverlayClickRules::State state;
    state.anySamplingActive = OverlayWindow::isAnySamplingModeActive();
    state.cropMode = overlay.isCropMode();
    state.toolSelected = overlay.currentTool().has_value();
    state.locked = overlay.isLocked();
    state.closeClickBehavior = AppSettings::shared().closeClickBehavior();
    return state;
}

}  // namespace

void OverlayWindow::overlayViewDidReceiveClick(OverlayContentView*)
{
    switch (OverlayClickRules::click(clickState(*this))) {
    case OverlayClickRules::ClickAction::None:
        return;
    case OverlayClickRules::ClickAction::EndCropMode:
        endCropMode();
        DebugLogger::shared().log(QStringLiteral("Crop mode ended - handles hidden"));
        return;
    case OverlayClickRules::ClickAction::RequestClose:
        if (OverlayWindowDelegate* owner = overlayDelegate())
            owner->overlayWindowDidRequestClose(this);
        return;
    }
}

void OverlayWindow::overlayViewDidReceiveDoubleClick(OverlayContentView*)
{
    const OverlayClickRules::State state = clickState(*this);
    if (state.anySamplingActive || state.toolSelected)
        return;
    // The double click has just been released: the pointer is where it happened.
    const QPointF p = overlayView_->lastReleasePoint();
    const QPointF n = normalizedPoint(p);
    std::optional<Stroke> hit = hitTestTextAnnotation(n);
    // Only text can be edited as text; a double click on a drawn stroke acts
    // as on an empty spot instead of turning the drawing into an empty field.
    if (hit && hit->toolType != ToolType::text)
        hit.reset();

    switch (OverlayClickRules::doubleClick(state, hit.has_value())) {
    case OverlayClickRules::DoubleClickAction::None:
        return;
    case OverlayClickRules::DoubleClickAction::RequestClose:
        if (OverlayWindowDelegate* owner = overlayDelegate())
            owner->overlayWindowDidRequestClose(this);
        return;
    case OverlayClickRules::DoubleClickAction::ToggleZoom:
        toggleZoom();
        return;
    case OverlayClickRules::DoubleClickAction::EditText: {
        const QPointF location = hit->points.isEmpty() ? n : hit->points.first();
        // The stroke's location is its lower-left corner; the field opens
        // with its top-left corner at the given point, so lift it by the
        // field's height inside startTextEntry.
        startTextEntry(annotationLayer_->denormalizedPoint(location), hit);
        return;
    }
    }
}

void OverlayWindow::overlayViewDidLayout(OverlayContentView*)
{
    if (isCropMode_)
        updateCropHandlePositions();
    if (rulerOverlay && overlayView_)
        rulerOverlay->setGeometry(overlayView_->rect());
    updateRulerPixelScale();
}
