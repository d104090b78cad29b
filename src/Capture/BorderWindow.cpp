/*
 * Paints a solid blue edge around a screen region in a click-through, unfocusable window. The
 * constructor places the window and cuts its shape to the edge that paintEvent() later fills, so
 * both share one border width.
 */
#include "Capture/BorderWindow.h"

#include "Platform/Desktop.h"

#include <QPainter>
#include <QRegion>

namespace {
constexpr int kBorderWidth = 2;
const QColor kSystemBlue(0, 122, 255);
}  // namespace

BorderWindow::BorderWindow(const GlobalRect& frame, const Desktop& desktop)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                           | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                           | Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Pelloquin countdown frame"));
    desktop.setFrame(this, frame);
    // Shaped to the frame itself: without a compositor the clear middle
    // would otherwise paint black over the very region about to be captured.
    const QRect all = rect();
    // The mask is cut once, from the size in force after setFrame(); a later resize would need a
    // new one.
    setMask(QRegion(all).subtracted(QRegion(all.adjusted(kBorderWidth, kBorderWidth, -kBorderWidth, -kBorderWidth))));
}

void BorderWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kSystemBlue);
    const QRect all = rect();
    painter.drawRect(QRect(all.left(), all.top(), all.width(), kBorderWidth));
    // QRect::bottom() is top + height - 1, hence the + 1: at height 100 the strip starts at 98 and
    // covers rows 98 and 99.
    painter.drawRect(QRect(all.left(), all.bottom() - kBorderWidth + 1, all.width(), kBorderWidth));
    painter.drawRect(QRect(all.left(), all.top(), kBorderWidth, all.height()));
    painter.drawRect(QRect(all.right() - kBorderWidth + 1, all.top(), kBorderWidth, all.height()));
}
