#pragma once

#include <QImage>
#include <QList>
#include <QRect>

// The first stage of reading a picture: its regions of one even ground that
// differs from the ground around them (a code block or a terminal in a
// page, a panel, a card, a bar, a button, a badge), each of which is read as
// it reads captured alone. Text on one ground reads best on its own: read
// with the page around it, its lines are cut at the region's edges, its
// edges are read as marks, and a dark block in a light page is all but lost
// to the engine's one threshold for the whole page.
namespace GroundRegions {

struct Region {
    QRect box;      // in pixels of the picture, to the pixel where its ground ends
    int shade = 0;  // of its ground
};

// The regions of `gray` (8-bit), in reading order (top to bottom, then left
// to right), none of them inside another: those that hold ink, that are at
// least a line of small text high and a few letters wide, and whose ground
// differs from what is around them by at least `minimumInkContrast`. The
// picture's own ground is none of them, nor is a region of most of the
// picture: read alone it reads as the picture does.
QList<Region> find(const QImage& gray);

// The picture of `region` of `image` as a user captures it alone, but for
// what of the ground around it shows in its corners (a badge's or a card's
// rounded ones), which is painted in the region's own ground: the engine
// reads such a corner as a mark.
QImage alone(const QImage& image, const Region& region);

}  // namespace GroundRegions
