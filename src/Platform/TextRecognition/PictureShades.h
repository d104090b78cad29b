#pragma once

#include <QImage>
#include <QList>
#include <QRect>

#include <array>

// What the shades of a gray picture tell of it: its ground, and where its
// rows of ink are. Every stage that looks at a picture's ground asks here.
namespace PictureShades {

// How many pixels of a gray picture have each shade, and its middle shade.
struct Shades {
    std::array<qint64, 256> histogram{};
    qint64 total = 0;
    int median = 0;
};
Shades of(const QImage& gray);

// Whether `gray` is one even ground: most of its pixels within
// `evenGroundSpread` of its middle shade, which is light. Text on such a
// ground is read as well by the plain reading alone.
bool isEvenLightGround(const QImage& gray);

// The height of the rows of ink of `gray` (runs of pixel rows with a pixel
// darker than its middle shade), the middle one; 0 when it has none.
int inkRowHeight(const QImage& gray);

// Whether `box` of `gray` holds anything the engine could read: a pixel
// that steps by at least `minimumInkContrast` from the one two along its
// row, as a letter's stroke does, blurred or not. A ground that changes
// only from row to row, or slowly along them (the edge of a band, a
// gradient), holds none, though the layout pass may take it for a line.
bool holdsInk(const QImage& gray, const QRect& box);

// The shade of the one even ground `box` of `gray` stands on, whatever ink
// is on it: its commonest shade, where most of its pixels are within
// `evenGroundSpread` of it; -1 where they are not (grain, a wallpaper's
// pattern).
int evenGroundShade(const QImage& gray, const QRect& box);
// The share of the pixels of `box` of `gray` within `evenGroundSpread` of
// `shade`, 0 for no pixels.
double groundShare(const QImage& gray, const QRect& box, int shade);

// The rows of ink in `box` of `gray` (dark ink on a light ground), where
// `box` is over two lines high: runs of pixel rows with ink, split at pixel
// rows without any. A run lower than half a line (the dots over a row's
// letters) belongs with the run below it. None where no blank pixel row
// divides the box.
QList<QRect> inkRows(const QImage& gray, const QRect& box, int lineHeight);

}  // namespace PictureShades
