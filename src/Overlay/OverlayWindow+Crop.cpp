// Crop mode and the selection crop: a dragged rectangle (CropSelectionGesture)
// cuts the capture down to it and becomes the new uncropped base for edge trims.
#include "Overlay/OverlayWindow.h"

#include "Annotation/AnnotationLayer.h"
#include "Core/DebugLogger.h"
#include "Overlay/CropGeometry.h"
#include "Overlay/CropSelectionGesture.h"
#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayToolState.h"
#include "Platform/GlobalButtonMonitor.h"

namespace {

constexpr double fallbackScreenWidth = 640;

}  // namespace

void OverlayWindow::startCropMode()
{
    if (isCropMode_)
        return;
    isCropMode_ = true;
    toolState().setCurrentTool(std::nullopt);
    if (overlayView_)
        overlayView_->resetCursorRects();
    showCropHandles();
    removeCropClickMonitor();
    // A left press outside our windows ends crop mode: on the desktop, in another
    // program, also in the program already in front (which no activation
    // would report). Presses on our own windows arrive there as usual.
    GlobalButtonMonitor& buttons = *environment_.buttons;
    buttons.retain();
    cropClickMonitor_ = connect(&buttons, &GlobalButtonMonitor::buttonPressed, this,
                                [this](Qt::MouseButton button, QPoint, bool onOwnWindow) {
                                    if (button == Qt::LeftButton && !onOwnWindow)
                                        endCropMode();
                                });
    DebugLogger::shared().log(QStringLiteral("Crop mode started - use edge handles to crop"));
}

void OverlayWindow::endCropMode()
{
    // A rubber band still being dragged goes with the mode that drew it.
    if (dynamic_cast<CropSelectionGesture*>(gesture_.get()))
        cancelGesture();
    isCropMode_ = false;
    hideCropHandles();
    if (overlayView_)
        overlayView_->setCursor(Qt::ArrowCursor);
    removeCropClickMonitor();
    DebugLogger::shared().log(QStringLiteral("Crop mode ended (Non-Destructive)"));
}

void OverlayWindow::removeCropClickMonitor()
{
    if (!cropClickMonitor_)
        return;
    QObject::disconnect(cropClickMonitor_);
    cropClickMonitor_ = {};
    environment_.buttons->release();
}

void OverlayWindow::applyCrop(const QRectF& viewRect)
{
    if (!(viewRect.width() > 10 && viewRect.height() > 10))
        return;
    const QSize oldPixels = capturedImage_.size();
    const QRect pixels = CropGeometry::selectionPixelRect(viewRect, oldPixels, overlayView_->width());
    if (pixels.isEmpty()) {
        isCropMode_ = false;
        overlayView_->setCursor(Qt::ArrowCursor);
        return;
    }
    // The strokes are normalised to the image shown; carry them over to the
    // cut so each stays on the pixels it was drawn on.
    const QList<Stroke> strokes = CropGeometry::strokesForCut(annotationLayer_->getAllStrokes(), pixels, oldPixels);
    setCapturedImage(capturedImage_.copy(pixels));

    // The cut keeps its size on screen: pixels x zoom / the capture's own
    // scale factor, no wider than the screen it is on.
    const GlobalRect old = frame();
    const std::optional<DesktopScreen> screen = desktop().screenContaining(old.center());
    const double maxWidth = screen ? std::abs(screen->frame.width) : fallbackScreenWidth;
    const QSizeF size = CropGeometry::cutWindowSize(capturedImage_.size(), metadata_.zoom, captureScaleFactor(), maxWidth);
    setFrame(GlobalRect(old.x, old.y, size.width(), size.height()));
    updateDisplayImage();
    overlayView_->setGeometry(contentBounds());
    applyWindowShape();

    annotationLayer_->setFrame(annotationFrame());
    replaceStrokes(strokes, StrokeLayout::afresh);

    originalImage_ = capturedImage_;
    updateLockIndicatorPosition();
    updateDisplayLockIndicatorPosition();
    originalAnnotations_ = strokes;
    cropInsets_ = {};
    isCropMode_ = false;
    overlayView_->setCursor(Qt::ArrowCursor);
}

GlobalPoint OverlayWindow::constrainToSourceDisplay(GlobalPoint proposedOrigin) const
{
    const std::optional<DesktopScreen> screen = sourceScreen();
    if (!screen)
        return proposedOrigin;
    const GlobalRect v = screen->visibleFrame;
    const GlobalRect f = frame();
    return {std::max(v.minX(), std::min(proposedOrigin.x, v.maxX() - f.width)),
            std::max(v.minY(), std::min(proposedOrigin.y, v.maxY() - f.height))};
}
