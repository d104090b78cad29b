/*
 * Converts images between two forms: premultiplied ARGB32 for export and RGB888 for keeping in
 * memory. The pixmap overload of bitmapImage goes through the image one, and compactCopyForKeeping
 * builds on compactForKeeping, which drops alpha only after a scan finds it unused.
 */
#include "Core/ImageConversion.h"

namespace {

// Whether every pixel is fully opaque; a format without alpha always is.
bool everyPixelOpaque(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return true;
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        return false;  // rarer formats keep their alpha rather than be scanned
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // ANDing the whole row leaves the alpha byte at 0xff only if each pixel has it: a single
        // 0x80 clears bits for good.
        QRgb all = 0xff000000u;
        for (int x = 0; x < image.width(); ++x)
            all &= line[x];
        if ((all & 0xff000000u) != 0xff000000u)
            return false;
    }
    return true;
}

}  // namespace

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

QImage compactForKeeping(const QImage& image)
{
    // Below 24 bits a pixel, RGB888 would take more memory, not less: an 8-bit image would triple.
    if (image.isNull() || image.format() == QImage::Format_RGB888 || image.depth() < 24 || !everyPixelOpaque(image))
        return image;
    QImage compact = image.convertToFormat(QImage::Format_RGB888);
    return compact.isNull() ? image : compact;
}

QImage compactCopyForKeeping(const QImage& image)
{
    const QImage kept = compactForKeeping(image);
    // Equal addresses mean compactForKeeping handed back the image itself, still sharing its
    // pixels; only then is a deep copy needed.
    if (kept.isNull() || kept.constBits() != image.constBits())
        return kept;
    return image.copy();
}

}  // namespace ImageConversion
