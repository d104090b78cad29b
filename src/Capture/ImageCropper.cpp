#include "Capture/ImageCropper.h"

std::optional<QImage> ImageCropper::crop(const QImage& source, const QRect& pixelRect)
{
    // A region given with a negative size has no area, whatever its corners.
    if (source.isNull() || pixelRect.isEmpty())
        return std::nullopt;
    const QRect clipped = pixelRect.intersected(source.rect());
    if (clipped.isEmpty())
        return std::nullopt;
    QImage cropped = source.copy(clipped);
    if (cropped.isNull())
        return std::nullopt;  // out of memory
    cropped.setDevicePixelRatio(1.0);
    return cropped;
}
