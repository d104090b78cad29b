// The edge crop: bars at the middle of each side trim the capture one side at
// a time (EdgeTrimGesture), without losing the uncropped image.
//
// The strokes are always kept normalised to the image shown, also while it is
// trimmed: each step re-expresses the strokes of the drag's start for the new
// trim. So the record, the cache, a copy and a saved file all get strokes that
// sit exactly where the user drew them, a later zoom keeps them in place, and
// a side dragged back out shows its strokes again (points beyond the image are
// kept, not clipped).
#include "Overlay/OverlayWindow.h"

#include "Annotation/AnnotationLayer.h"
#include "Overlay/CropHandle.h"
#include "Overlay/EdgeTrimGesture.h"
#include "Overlay/OverlayContentView.h"

void OverlayWindow::setupCropHandles()
{
    removeCropHandles();
    for (CropEdge edge : allCropEdges()) {
        auto* handle = new CropHandle(edge, this, overlayView_);
        handle->raise();
        cropHandles_.append(handle);
    }
    updateCropHandlePositions();
}

void OverlayWindow::updateCropHandlePositions()
{
    if (!overlayView_)
        return;
    const double w = overlayView_->width();
    const double h = overlayView_->height();
    constexpr double L = CropHandle::longSide;
    constexpr double S = CropHandle::shortSide;
    constexpr double I = CropHandle::inset;
    for (CropHandle* handle : std::as_const(cropHandles_)) {
        QRectF viewFrame;  // view points, y up
        switch (handle->edge()) {
        case CropEdge::top: viewFrame = QRectF((w - L) / 2, h - S - I, L, S); break;
        case CropEdge::bottom: viewFrame = QRectF((w - L) / 2, I, L, S); break;
        case CropEdge::left: viewFrame = QRectF(I, (h - L) / 2, S, L); break;
        case CropEdge::right: viewFrame = QRectF(w - S - I, (h - L) / 2, S, L); break;
        }
        const QPointF topLeft = overlayView_->toWidgetPoint(QPointF(viewFrame.x(), viewFrame.y() + viewFrame.height()));
        handle->setGeometry(QRectF(topLeft, viewFrame.size()).toRect());
    }
}

void OverlayWindow::removeCropHandles()
{
    for (CropHandle* handle : std::as_const(cropHandles_))
        delete handle;
    cropHandles_.clear();
}

void OverlayWindow::showCropHandles()
{
    setupCropHandles();
    for (CropHandle* handle : std::as_const(cropHandles_))
        handle->show();
}

void OverlayWindow::hideCropHandles()
{
    for (CropHandle* handle : std::as_const(cropHandles_))
        handle->hide();
}

void OverlayWindow::startCrop(CropEdge edge)
{
    startCrop(edge, desktop().pointerLocation());
}

void OverlayWindow::startCrop(CropEdge edge, QPointF globalPosition)
{
    startCrop(edge, desktop().fromQt(globalPosition));
}

void OverlayWindow::updateCrop(CropEdge edge)
{
    updateCrop(edge, desktop().pointerLocation());
}

void OverlayWindow::updateCrop(CropEdge edge, QPointF globalPosition)
{
    updateCrop(edge, desktop().fromQt(globalPosition));
}

void OverlayWindow::startCrop(CropEdge edge, GlobalPoint pointer)
{
    cancelGesture();
    if (activeTextField_)
        commitTextEntry();
    if (originalImage_.isNull()) {
        originalImage_ = capturedImage_;
        originalAnnotations_ = metadata_.annotations;
    }
    gesture_ = std::make_unique<EdgeTrimGesture>(*this, edge, pointer);
}

void OverlayWindow::updateCrop(CropEdge edge, GlobalPoint pointer)
{
    if (auto* trim = dynamic_cast<EdgeTrimGesture*>(gesture_.get()); trim && trim->edge() == edge)
        trim->trimTo(pointer);
}

void OverlayWindow::finishCrop(CropEdge edge)
{
    if (auto* trim = dynamic_cast<EdgeTrimGesture*>(gesture_.get()); trim && trim->edge() == edge)
        std::exchange(gesture_, nullptr)->release(QPointF());
}

void OverlayWindow::applyEdgeTrim(CropEdge edge, const CropAnchorState& anchor, const CropGeometry::Insets& insets,
                                  const QList<Stroke>& strokes)
{
    cropInsets_ = insets;
    const QRect kept = CropGeometry::trimmedPixelRect(cropInsets_, originalImage_.size());
    const QSizeF size(kept.width() / anchor.initialScale, kept.height() / anchor.initialScale);
    setFrame(CropGeometry::trimmedFrame(edge, anchor.initialFrame, size));
    overlayView_->setGeometry(contentBounds());
    applyWindowShape();
    setCapturedImage(originalImage_.copy(kept));
    updateCropHandlePositions();

    annotationLayer_->setFrame(annotationFrame());
    replaceStrokes(strokes, StrokeLayout::afresh);
    updateLockIndicatorPosition();
    updateDisplayLockIndicatorPosition();
}

void OverlayWindow::performCropFromHandles()
{
    annotationLayer_->setFrame(annotationFrame());
    overlayView_->update();
    updateCropHandlePositions();
}
