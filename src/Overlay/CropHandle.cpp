/*
 * Draws a bar and turns a left-button drag on it into startCrop, updateCrop and finishCrop calls
 * on the overlay window. The press sets the flag that lets moves and the release through.
 * Positions go out in global coordinates, so they stay comparable while the bar itself moves.
 */
#include "Overlay/CropHandle.h"

#include "Overlay/OverlayWindow.h"

#include <QMouseEvent>
#include <QPainter>

CropHandle::CropHandle(CropEdge edge, OverlayWindow* overlayWindow, QWidget* parent)
    : QWidget(parent), edge_(edge), overlayWindow_(overlayWindow)
{
    setCursor(edge == CropEdge::top || edge == CropEdge::bottom ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CropHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    // The half-pixel inset keeps the one-pixel outline wholly inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

void CropHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    isDragging_ = true;
    if (overlayWindow_)
        overlayWindow_->startCrop(edge_, event->globalPosition());
    event->accept();
}

void CropHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (isDragging_ && overlayWindow_)
        overlayWindow_->updateCrop(edge_, event->globalPosition());
    event->accept();
}

void CropHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isDragging_) {
        // Cleared before finishCrop, so isDragging() is already false for whatever that call runs.
        isDragging_ = false;
        if (overlayWindow_)
            overlayWindow_->finishCrop(edge_);
    }
    event->accept();
}
