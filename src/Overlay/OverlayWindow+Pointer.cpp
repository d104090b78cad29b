// Pointer routing: drawing, erasing, window drags and the context menu.
#include "Overlay/OverlayWindow.h"

#include "Annotation/AnnotationLayer.h"
#include "Core/DebugLogger.h"
#include "Core/SwiftText.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayGeometry.h"
#include "Overlay/OverlayToolState.h"
#include "Overlay/OverlayInstruments.h"
#include "Overlay/OverlayWindowDelegate.h"
#include "Platform/KeyboardState.h"

#include <QLineF>
#include <QMenu>
#include <QMouseEvent>

namespace {

QString toolName(const std::optional<ToolType>& tool)
{
    return tool ? ToolTypes::rawValue(*tool) : QStringLiteral("nil");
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

void OverlayWindow::addStroke(const Stroke& stroke)
{
    annotationLayer_->addStroke(stroke);
    metadata_.annotations.append(stroke);
    overlayView_->update();
}

void OverlayWindow::eraseStroke(QPointF normalizedPoint)
{
    if (const std::optional<Stroke> removed = annotationLayer_->removeStroke(normalizedPoint)) {
        const QUuid id = removed->id();
        metadata_.annotations.removeIf([&id](const Stroke& stroke) { return stroke.id() == id; });
        overlayView_->update();
    }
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
    if (activeTextField_)
        commitTextEntry();
    const std::optional<ToolType> tool = currentTool();
    DebugLogger::shared().log(QStringLiteral("MouseDown at %1, currentTool: %2, cropMode: %3")
                                  .arg(SwiftText::point(point), toolName(tool),
                                       isCropMode_ ? QStringLiteral("true") : QStringLiteral("false")));
    const bool spaceHeld = environment_.keyboard->isSpaceHeld();

    if (isCropMode_) {
        cropStartPoint_ = point;
        setupCropSelectionLayer();
        return;
    }
    if (spaceHeld || !tool) {
        const GlobalPoint pointer = desktop().fromQt(event.globalPosition());
        initialMouseLocation_ = pointer;
        initialWindowOrigin = frame().origin();
        if (OverlayWindowDelegate* owner = overlayDelegate())
            owner->overlayWindowDidStartDrag(this);
        DebugLogger::shared().log(QStringLiteral("Started manual drag at screen pos: ")
                                  + SwiftText::point(QPointF(pointer.x, pointer.y)));
        return;
    }
    switch (*tool) {
    case ToolType::text:
        startTextEntry(point);
        return;
    case ToolType::eraser:
        return;
    default: {
        const QPointF normalized = normalizedPoint(point);
        DebugLogger::shared().log(QStringLiteral("Starting stroke at normalized: ") + SwiftText::point(normalized));
        toolState().beginStroke(normalized);
        // Drawing is never a click, however short the stroke.
        clickTracker_.markGesture();
        return;
    }
    }
}

void OverlayWindow::overlayViewMouseDragged(OverlayContentView*, QPointF point, const QMouseEvent& event)
{
    if (isCropMode_ && cropStartPoint_) {
        updateCropSelectionLayer(*cropStartPoint_, point);
        return;
    }
    if (draggedAnnotation_ && dragStartMouse_ && dragStartLocation_) {
        const QPointF location = *dragStartLocation_ + (point - *dragStartMouse_);
        if (const auto moved = annotationLayer_->moveTextStroke(draggedAnnotation_->id(), normalizedPoint(location))) {
            for (Stroke& stroke : metadata_.annotations) {
                if (stroke.id() == moved->id())
                    stroke = *moved;
            }
            draggedAnnotation_ = moved;
            overlayView_->update();
        }
        return;
    }
    if (initialMouseLocation_ && initialWindowOrigin) {
        // The capture follows the pointer from the first pixel; whether the
        // release still counts as a click is the click tracker's to say.
        const GlobalPoint pointer = desktop().fromQt(event.globalPosition());
        const GlobalPoint delta{pointer.x - initialMouseLocation_->x, pointer.y - initialMouseLocation_->y};
        setFrameOrigin({initialWindowOrigin->x + delta.x, initialWindowOrigin->y + delta.y});
        if (OverlayWindowDelegate* owner = overlayDelegate())
            owner->overlayWindowDidMove(this, delta);
        return;
    }
    const std::optional<ToolType> tool = currentTool();
    if (!tool || *tool == ToolType::eraser)
        return;
    OverlayToolState& tools = toolState();
    tools.continueStroke(normalizedPoint(point));
    if (const std::optional<Stroke>& stroke = tools.currentStroke()) {
        annotationLayer_->updateCurrentStroke(*stroke);
        // Only the newest segment changed: repainting just its neighbourhood
        // keeps a long stroke from redrawing the whole capture at every step.
        const QList<QPointF>& points = stroke->points;
        if (points.size() >= 2) {
            const QPointF a = overlayView_->toWidgetPoint(annotationLayer_->denormalizedPoint(points[points.size() - 2]));
            const QPointF b = overlayView_->toWidgetPoint(annotationLayer_->denormalizedPoint(points.last()));
            const double margin = stroke->lineWidth * metadata_.zoom + 4.0;
            overlayView_->update(QRectF(a, b).normalized().adjusted(-margin, -margin, margin, margin).toAlignedRect());
        } else {
            overlayView_->update();
        }
    }
}

void OverlayWindow::overlayViewMouseUp(OverlayContentView*, QPointF point)
{
    if (isCropMode_ && cropStartPoint_) {
        removeCropSelectionLayer();
        const QPointF start = *cropStartPoint_;
        if (QLineF(start, point).length() > 10.0) {
            clickTracker_.markGesture();
            applyCrop(QRectF(QPointF(std::min(start.x(), point.x()), std::min(start.y(), point.y())),
                             QSizeF(std::abs(point.x() - start.x()), std::abs(point.y() - start.y()))));
        } else {
            DebugLogger::shared().log(QStringLiteral("Crop selection too small, ignoring"));
        }
        cropStartPoint_.reset();
        return;
    }
    if (draggedAnnotation_) {
        draggedAnnotation_.reset();
        dragStartLocation_.reset();
        dragStartMouse_.reset();
        return;
    }
    if (initialMouseLocation_) {
        initialMouseLocation_.reset();
        initialWindowOrigin.reset();
        return;
    }
    const std::optional<ToolType> tool = currentTool();
    if (tool && *tool == ToolType::eraser) {
        eraseStroke(normalizedPoint(point));
    } else if (tool) {
        if (const std::optional<Stroke> stroke = toolState().endStroke())
            addStroke(*stroke);
    }
    initialMouseLocation_.reset();
    initialWindowOrigin.reset();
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
