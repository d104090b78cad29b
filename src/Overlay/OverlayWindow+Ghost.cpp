// Ghost mode (click-through and translucent), grayscale and the ruler switch.
#include "Overlay/OverlayWindow.h"

#include "Annotation/AnnotationLayer.h"
#include "Core/AppNotifications.h"
#include "Overlay/OverlayContentView.h"
#include "Platform/ClickThrough.h"

#include <QWindow>

namespace {

bool globalGhostMode = false;

OverlayWindow::RulerFactory& rulerFactory()
{
    static OverlayWindow::RulerFactory factory;
    return factory;
}

}  // namespace

void OverlayWindow::setGhostMode(bool ghost)
{
    isGhostMode_ = ghost;
    // The window stays shown: the flag goes through the native window, and the
    // window manager's frame is made click-through as well.
    if (QWindow* handle = windowHandle())
        ClickThrough::shared().setClickThrough(handle, ghost);
    else
        setWindowFlag(Qt::WindowTransparentForInput, ghost);
    setWindowOpacity(ghost ? 0.3 : 1.0);
    updateEdgeCue();
    if (ghost) {
        if (isColorPickerMode)
            toggleColorPicker();
        if (isLoupeActive())
            toggleLoupe();
        if (isRulerActive())
            toggleRuler();
        setCurrentTool(std::nullopt);
        if (overlayView_)
            overlayView_->setCursor(Qt::ArrowCursor);
    }
    if (overlayView_)
        overlayView_->resetCursorRects();
    AppNotifications::shared().post(QString::fromLatin1(AppNotifications::ghostModeToggledName));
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
    // The strokes lose their colour on screen too; saved and copied images
    // keep theirs, since those draw the strokes without this setting.
    if (annotationLayer_)
        annotationLayer_->setDesaturated(isGrayscale_);
    if (overlayView_)
        overlayView_->update();
}

void OverlayWindow::setRulerFactory(RulerFactory factory)
{
    rulerFactory() = std::move(factory);
}

void OverlayWindow::toggleRuler()
{
    if (isRulerActive()) {
        delete rulerOverlay.data();
        rulerOverlay = nullptr;
        return;
    }
    QWidget* ruler = rulerFactory() ? rulerFactory()(*this, overlayView_) : nullptr;
    if (!ruler)
        return;
    rulerOverlay = ruler;
    ruler->setGeometry(overlayView_->rect());
    updateRulerPixelScale();
    ruler->show();
    ruler->raise();
}
