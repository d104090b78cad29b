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

// The form a capture is kept in while it stays open: three bytes a pixel
// when every pixel is opaque (a quarter less memory, and it paints at least
// as fast at 1:1), the image itself otherwise.
QImage compactForKeeping(const QImage& image);

// The kept form in memory of its own: never shares `image`'s pixels, so an
// image over another image's memory (a crop of a screen grab) lets that go.
QImage compactCopyForKeeping(const QImage& image);

}  // namespace ImageConversion
