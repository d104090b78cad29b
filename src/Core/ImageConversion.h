#pragma once

#include <QImage>
#include <QPixmap>

#include <optional>

// A capture turned into a plain 32-bit bitmap for export, the one form every
// encoder and painter takes without a further conversion.
namespace ImageConversion {

// Nothing for a null image; otherwise the same pixels as premultiplied ARGB32
// with the device pixel ratio kept.
std::optional<QImage> bitmapImage(const QImage& image);
std::optional<QImage> bitmapImage(const QPixmap& pixmap);

}  // namespace ImageConversion
