/*
 * Covers a screen frame with one captured image, scaled to fit and centred on black. The
 * constructor takes over the image and lets Desktop place the window; each paint works out the fit
 * again from the current window size.
 */
#include "Capture/FrozenImageWindow.h"

#include "Platform/Desktop.h"

#include <QPainter>

FrozenImageWindow::FrozenImageWindow(const GlobalRect& screenFrame, QImage image, const Desktop& desktop)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                           | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                           | Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint)
    , image_(std::move(image))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Pelloquin frozen screen"));
    desktop.setFrame(this, screenFrame);
}

void FrozenImageWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Needed because WA_OpaquePaintEvent stops Qt from erasing the background: bars beside the
    // image would otherwise keep stale pixels.
    painter.fillRect(rect(), Qt::black);
    // A whole-display grab has the screen's proportions, so it fills exactly.
    QSizeF fitted = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatio);
    // Splits the leftover space evenly: a 2000x800 image in a 1000x500 window is fitted to
    // 1000x400 and starts at y = 50.
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
}
