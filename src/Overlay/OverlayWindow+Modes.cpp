// The capture's switches (lock, lock to display, ghost, grayscale, crop) and
// the hand-over to its instruments. The badges, the ghost-mode side effects
// and crop mode itself arrive with their own commands; what is here is what
// pointer and key handling rely on.
#include "Overlay/OverlayWindow.h"

#include "Overlay/OverlayContentView.h"
#include "Overlay/OverlayInstruments.h"

#include <QApplication>
#include <QWindow>

namespace {

bool globalGhostMode = false;
OverlayInstruments* installedInstruments = nullptr;

}  // namespace

void OverlayWindow::setLocked(bool locked)
{
    isLocked_ = locked;
}

void OverlayWindow::setLockToDisplay(bool locked)
{
    lockToDisplay_ = locked;
}

void OverlayWindow::setGhostMode(bool ghost)
{
    isGhostMode_ = ghost;
    // Through the native window so a shown capture stays shown.
    if (QWindow* handle = windowHandle())
        handle->setFlag(Qt::WindowTransparentForInput, ghost);
    else
        setWindowFlag(Qt::WindowTransparentForInput, ghost);
    setWindowOpacity(ghost ? 0.3 : 1.0);
    if (overlayView_)
        overlayView_->resetCursorRects();
}

bool OverlayWindow::isGlobalGhostMode()
{
    return globalGhostMode;
}

void OverlayWindow::setGlobalGhostMode(bool ghost)
{
    globalGhostMode = ghost;
    for (OverlayWindow* overlay : allOverlays())
        overlay->setGhostMode(ghost);
}

void OverlayWindow::toggleGrayscale()
{
    isGrayscale_ = !isGrayscale_;
    updateDisplayImage();
}

void OverlayWindow::endCropMode()
{
    isCropMode_ = false;
    cropStartPoint_.reset();
}

void OverlayWindow::flashLockedIndicator()
{
    QApplication::beep();
}

void OverlayWindow::updateLockIndicatorPosition() {}
void OverlayWindow::updateDisplayLockIndicatorPosition() {}
void OverlayWindow::updateCropHandlePositions() {}

void OverlayWindow::setupCropSelectionLayer() {}
void OverlayWindow::updateCropSelectionLayer(QPointF, QPointF) {}
void OverlayWindow::removeCropSelectionLayer() {}
void OverlayWindow::applyCrop(const QRectF&) {}

// --- Instruments ------------------------------------------------------------------

void OverlayWindow::setInstruments(OverlayInstruments* instruments)
{
    installedInstruments = instruments;
}

OverlayInstruments* OverlayWindow::instruments()
{
    return installedInstruments;
}

bool OverlayWindow::isRulerActive() const
{
    return rulerOverlay && rulerOverlay->parentWidget();
}

bool OverlayWindow::isLoupeActive() const
{
    return loupeWindow && loupeWindow->isVisible();
}

void OverlayWindow::toggleLoupe()
{
    if (OverlayInstruments* tools = instruments())
        tools->toggleLoupe(*this);
}

void OverlayWindow::toggleColorPicker()
{
    if (OverlayInstruments* tools = instruments())
        tools->toggleColorPicker(*this);
    else
        isColorPickerMode = false;
}

void OverlayWindow::pickColor(QPointF viewPoint)
{
    if (OverlayInstruments* tools = instruments())
        tools->pickColor(*this, viewPoint);
}

bool OverlayWindow::isAnySamplingModeActive()
{
    for (const OverlayWindow* overlay : allOverlays()) {
        if (overlay->isColorPickerMode || overlay->isLoupeActive())
            return true;
    }
    return false;
}
