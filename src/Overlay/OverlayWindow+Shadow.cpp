// The shadow a pinned capture casts on a compositing desktop, drawn by its
// own window in a clear margin that lets clicks through to what is below.
#include "Overlay/OverlayWindow.h"

#include "Overlay/OverlayContentView.h"
#include "Platform/ClickThrough.h"
#include "Platform/CompositorDetector.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

QRect OverlayWindow::contentBounds() const
{
    const int m = Desktop::shadowMargin(this);
    return rect().marginsRemoved(QMargins(m, m, m, m));
}

bool OverlayWindow::showsShadow() const
{
    return Desktop::shadowMargin(this) > 0;
}

void OverlayWindow::updateShadow()
{
    if (!translucent_)
        return;
    const bool shadow = environment_.compositor->isCompositing();
    if (shadow == showsShadow())
        return;
    // Without a compositor the clear margin would show black: it goes, and
    // the rounded shape and the edge line take over until one runs again.
    desktop().setShadowMargin(this, shadow ? CaptureShadow::margin : 0);
    if (overlayView_)
        overlayView_->setGeometry(contentBounds());
    applyWindowShape();
    updateEdgeCue();
    applyInputArea();
    update();
}

void OverlayWindow::applyInputArea()
{
    if (QWindow* handle = windowHandle(); handle && handle->handle())
        ClickThrough::shared().setInputArea(handle, showsShadow() ? std::optional<QRect>(contentBounds()) : std::nullopt);
}

void OverlayWindow::watchCompositor()
{
    // Only a see-through window can cast a shadow; one made without a
    // compositor stays shaped and opaque whatever starts later.
    if (translucent_)
        environment_.compositor->watch(this, [this] { compositorChanged(); });
}

void OverlayWindow::compositorChanged()
{
    // A window on its way to the screen learns where the window manager put
    // it only after the map: growing or shrinking it around the place it
    // believes in meanwhile moved a capture to the screen's corner.
    if (isVisible() && !firstExposeSeen_) {
        shadowUpdatePending_ = true;
        return;
    }
    updateShadow();
}

void OverlayWindow::updateShadowAfterFirstExpose(QObject* watched, const QEvent* event)
{
    if (!shadowUpdatePending_ || event->type() != QEvent::Expose || watched != windowHandle())
        return;
    shadowUpdatePending_ = false;
    // After the place the map reported has been taken in (queued at the map).
    QTimer::singleShot(0, this, &OverlayWindow::updateShadow);
}

void OverlayWindow::paintEvent(QPaintEvent* event)
{
    if (!showsShadow() || !overlayView_)
        return QWidget::paintEvent(event);
    // Around the capture's own pixels, which may lie between two points.
    const QRectF capture = contentRect().translated(contentBounds().topLeft());
    QPainter painter(this);
    painter.setClipRegion(event->region());
    shadow_.paint(painter, capture, overlayView_->cornerRadius(), devicePixelRatioF());
}
