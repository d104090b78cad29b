#include "Core/ImageConversion.h"

namespace ImageConversion {

std::optional<QImage> bitmapImage(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QImage bitmap = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return std::nullopt;
    bitmap.setDevicePixelRatio(image.devicePixelRatio());
    return bitmap;
}

std::optional<QImage> bitmapImage(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return std::nullopt;
    return bitmapImage(pixmap.toImage());
}

}  // namespace ImageConversion
