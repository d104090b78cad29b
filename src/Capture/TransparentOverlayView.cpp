#include "Capture/TransparentOverlayView.h"

TransparentOverlayView::TransparentOverlayView(QWidget* parent)
    : QWidget(parent)
{
    // What lies beneath shows through: no background of our own, ever.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void TransparentOverlayView::paintEvent(QPaintEvent*)
{
}
