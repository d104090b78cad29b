#include "Capture/RegionCrop.h"

#include <cmath>

namespace {

// Products like 10.15 × 2 land a hair off the whole pixel they mean; without
// this slack an edge that sits exactly on a pixel boundary would widen the
// crop by a pixel.
constexpr double kPixelSlack = 1e-6;

int floorPixel(double value)
{
    return int(std::floor(value + kPixelSlack));
}

int ceilPixel(double value)
{
    return int(std::ceil(value - kPixelSlack));
}

}  // namespace

RegionCrop RegionCrop::plan(const GlobalRect& selection, const GlobalRect& screenFrame, QSize imageSize)
{
    RegionCrop crop;
    const double screenWidth = std::abs(screenFrame.width);
    const double screenHeight = std::abs(screenFrame.height);
    if (screenWidth <= 0 || screenHeight <= 0 || imageSize.isEmpty())
        return crop;

    const double localX = selection.minX() - screenFrame.minX();
    const double localY = selection.minY() - screenFrame.minY();
    const double width = std::abs(selection.width);
    const double height = std::abs(selection.height);
    const double flippedY = screenHeight - (localY + height);

    crop.scaleX = imageSize.width() / screenWidth;
    crop.scaleY = imageSize.height() / screenHeight;
    crop.pixelRect = QRectF(localX * crop.scaleX, flippedY * crop.scaleY, width * crop.scaleX, height * crop.scaleY);

    const double left = std::max(crop.pixelRect.left(), 0.0);
    const double top = std::max(crop.pixelRect.top(), 0.0);
    const double right = std::min(crop.pixelRect.left() + crop.pixelRect.width(), double(imageSize.width()));
    const double bottom = std::min(crop.pixelRect.top() + crop.pixelRect.height(), double(imageSize.height()));
    if (right <= left || bottom <= top)
        return crop;  // no overlap: an empty crop

    const int x0 = floorPixel(left);
    const int y0 = floorPixel(top);
    const int x1 = ceilPixel(right);
    const int y1 = ceilPixel(bottom);
    crop.cropRect = QRect(x0, y0, x1 - x0, y1 - y0);

    crop.capturedRect = GlobalRect(screenFrame.minX() + x0 / crop.scaleX,
                                   screenFrame.minY() + screenHeight - y1 / crop.scaleY,
                                   (x1 - x0) / crop.scaleX,
                                   (y1 - y0) / crop.scaleY);
    return crop;
}

QImage RegionCrop::cut(const QImage& source, const QRect& cropRect)
{
    const QRect inside = cropRect & source.rect();
    if (inside.isEmpty())
        return {};
    if (source.depth() != 32)
        return source.copy(inside);
    // The reference that keeps the source's pixels alive; the crop's
    // cleanup lets it go, on whichever thread drops the crop's last copy.
    auto* keeper = new QImage(source);
    const uchar* first = keeper->constScanLine(inside.top()) + qsizetype(inside.left()) * 4;
    QImage crop(first, inside.width(), inside.height(), keeper->bytesPerLine(), keeper->format(),
                [](void* held) { delete static_cast<QImage*>(held); }, keeper);
    if (crop.isNull()) {
        delete keeper;
        return source.copy(inside);
    }
    crop.setDevicePixelRatio(source.devicePixelRatio());
    crop.setDotsPerMeterX(source.dotsPerMeterX());
    crop.setDotsPerMeterY(source.dotsPerMeterY());
    return crop;
}
