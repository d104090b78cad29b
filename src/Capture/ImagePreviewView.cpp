#include "Capture/ImagePreviewView.h"

#include <QPainter>

ImagePreviewView::ImagePreviewView(QWidget* parent)
    : QWidget(parent)
{
    // Every pixel is painted in paintEvent; Qt need not clear first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor ImagePreviewView::backdropColor()
{
    return QColor(0x20, 0x20, 0x24);
}

void ImagePreviewView::setPreviewImage(std::optional<QImage> image)
{
    if (image && image->isNull())
        image.reset();
    image_ = std::move(image);
    update();
}

void ImagePreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), backdropColor());
    if (!image_)
        return;
    // One image pixel per device pixel, as a frame of the display was taken;
    // what does not fit is cut off at the right and bottom.
    QImage shown = *image_;
    shown.setDevicePixelRatio(devicePixelRatioF());
    painter.drawImage(QPointF(0, 0), shown);
}
