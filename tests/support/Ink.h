#pragma once

#include <QImage>
#include <QRect>

// Where something was drawn: the pixels that differ clearly between a
// picture taken without it and one taken with it, over the same place.
namespace Ink {

// The smallest rectangle holding every pixel whose colour moved by more
// than `threshold` (summed over the channels); empty when none did.
QRect between(const QImage& before, const QImage& after, int threshold = 60);
// The runs of rows holding such pixels inside `area`, top to bottom, as
// rectangles as wide as `area`, parted by at least `gap` rows without any:
// one per line of text where lines do not touch. (A faint row, as under the
// loop of a small letter over a busy picture, parts nothing.)
QList<QRect> rowBands(const QImage& before, const QImage& after, const QRect& area, int gap = 2, int threshold = 60);

}  // namespace Ink
