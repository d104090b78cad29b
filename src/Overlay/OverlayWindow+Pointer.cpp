// Pointer routing (each left press becomes a gesture), the strokes' one edit
// path, and the context menu.
#include "Overlay/OverlayWindow.h"

#include "Annotation/AnnotationLayer.h"
#include "Core/DebugLogger.h"
#include "Core/SwiftText.h"
#include "Overlay/CropSelectionGesture.h"
#include "Overlay/EraserGesture.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayGeometry.h"
#include "Overlay/OverlayInstruments.h"
#include "Overlay/OverlayToolState.h"
#include "Overlay/StrokeGesture.h"
#include "Overlay/WindowDragGesture.h"
#include "Platform/KeyboardState.h"

#include <QMenu>
#include <QMouseEvent>
#include <QSet>

#include <algorithm>

namespace {

QString toolName(const std::optional<ToolType>& tool)
{
    return tool ? ToolTypes::rawValue(*tool) : QStringLiteral("nil");
}

// True when `part` is `whole` with some strokes left out, order kept.
bool isSubsequence(const QList<Stroke>& part, const QList<Stroke>& whole)
{
    auto it = whole.begin();
    for (const Stroke& stroke : part) {
        it = std::find(it, whole.end(), stroke);
        if (it == whole.end())
            return false;
        ++it;
    }
    return true;
}

}  // namespace

// --- Tools and strokes -----------------------------------------------------------

std::optional<ToolType> OverlayWindow::currentTool() const
{
    return toolState().currentTool();
}

void OverlayWindow::setCurrentTool(std::optional<ToolType> tool)
{
    if (isColorPickerMode)
        toggleColorPicker();
    if (tool) {
        endCropMode();
        if (isLoupeActive())
            toggleLoupe();
    }
    toolState().setCurrentTool(tool);
    if (overlayView_)
        overlayView_->resetCursorRects();
}

void OverlayWindow::replaceStrokes(const QList<Stroke>& strokes, StrokeLayout layout)
{
    // The layer builds a sublayer per stroke: a stroke added at the end or
    // strokes taken out leave the others' sublayers as they are, anything
    // else (a crop, a trim, an edited text) lays the layer out anew.
    const QList<Stroke> shown = annotationLayer_->getAllStrokes();
    const bool appended = layout == StrokeLayout::kept && strokes.size() >= shown.size()
        && std::equal(shown.begin(), shown.end(), strokes.begin());
    if (appended) {
        for (qsizetype i = shown.size(); i < strokes.size(); ++i)
            annotationLayer_->addStroke(strokes[i]);
    } else if (layout == StrokeLayout::kept && isSubsequence(strokes, shown)) {
        QSet<QUuid> kept;
        for (const Stroke& stroke : strokes)
            kept.insert(stroke.id());
        for (const Stroke& stroke : shown) {
            if (!kept.contains(stroke.id()))
                annotationLayer_->removeStroke(stroke);
        }
    } else {
        annotationLayer_->clearAll();
        for (const Stroke& stroke : strokes)
            annotationLayer_->addStroke(stroke);
    }
    metadata_.annotations = strokes;
    overlayView_->update();
}

void OverlayWindow::addStroke(const Stroke& stroke)
{
    QList<Stroke> strokes = metadata_.annotations;
    strokes.append(stroke);
    replaceStrokes(strokes);
}

void OverlayWindow::eraseStroke(QPointF normalizedPoint)
{
    const std::optional<Stroke> hit = annotationLayer_->hitTestStroke(normalizedPoint);
    if (!hit)
        return;
    QList<Stroke> strokes = metadata_.annotations;
    strokes.removeIf([&hit](const Stroke& stroke) { return stroke.id() == hit->id(); });
    replaceStrokes(strokes);
}

void OverlayWindow::showStrokeInProgress(const Stroke& stroke)
{
    annotationLayer_->updateCurrentStroke(stroke);
}

// --- Pointer geometry ----------------------------------------------------------------

QPointF OverlayWindow::normalizedPoint(QPointF viewPoint) const
{
    const QRectF frame = annotationLayer_->frame();
    return OverlayGeometry::normalizedPoint(viewPoint, QRectF(frame.topLeft(), annotationLayer_->bounds().size()));
}

std::optional<Stroke> OverlayWindow::hitTestTextAnnotation(QPointF normalizedPoint) const
{
    return annotationLayer_->hitTestStroke(normalizedPoint);
}

// --- Press, drag, release ------------------------------------------------------------------

void OverlayWindow::overlayViewMouseDown(OverlayContentView*, QPointF point, const QMouseEvent& event)
{
    // A gesture still held here never saw its release (a grab took it away).
    cancelGesture();
    if (activeTextField_)
        commitTextEntry();
    DebugLogger::shared().log(QStringLiteral("MouseDown at %1, currentTool: %2, cropMode: %3")
                                  .arg(SwiftText::point(point), toolName(currentTool()),
                                       isCropMode_ ? QStringLiteral("true") : QStringLiteral("false")));
    gesture_ = gestureForPress(point, desktop().fromQt(event.globalPosition()));
}

std::unique_ptr<PointerGesture> OverlayWindow::gestureForPress(QPointF viewPoint, GlobalPoint pointer)
{
    if (isCropMode_)
        return std::make_unique<CropSelectionGesture>(*this, viewPoint);
    const std::optional<ToolType> tool = currentTool();
    if (!tool || environment_.keyboard->isSpaceHeld())
        return std::make_unique<WindowDragGesture>(*this, pointer);
    switch (*tool) {
    case ToolType::text:
        // The field takes the typing; the button has nothing more to do.
        startTextEntry(viewPoint);
        return nullptr;
    case ToolType::eraser:
        return std::make_unique<EraserGesture>(*this);
    default:
        return std::make_unique<StrokeGesture>(*this, viewPoint);
    }
}

void OverlayWindow::overlayViewMouseDragged(OverlayContentView*, QPointF point, const QMouseEvent& event)
{
    if (gesture_)
        gesture_->move({point, desktop().fromQt(event.globalPosition())});
}

void OverlayWindow::overlayViewMouseUp(OverlayContentView*, QPointF point)
{
    // Taken out first: what the release sets off (a crop, a new stroke) may
    // come back to the window's gesture.
    if (const std::unique_ptr<PointerGesture> gesture = std::move(gesture_))
        gesture->release(point);
}

void OverlayWindow::cancelGesture()
{
    if (const std::unique_ptr<PointerGesture> gesture = std::move(gesture_))
        gesture->cancel();
}

void OverlayWindow::overlayViewDidReceiveRightClick(OverlayContentView*, QPointF)
{
    OverlayInstruments* tools = instruments();
    if (!tools)
        return;
    std::unique_ptr<QMenu> built = tools->buildMenu(*this);
    if (!built)
        return;
    // Shown without a nested event loop, owned by this window so it never
    // outlives the capture, and dropped once it closes (the chosen item has
    // been handed on by then).
    QMenu* menu = built.release();
    menu->setParent(this, menu->windowFlags());
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // At the pointer, which is where the click was: right after the window
    // manager frames a new capture, Qt can still hold its frame's origin as
    // the window's, and a mapped view point would open the menu far away.
    menu->popup(desktop().toQt(desktop().pointerLocation()).toPoint());
}
