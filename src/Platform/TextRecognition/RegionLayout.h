#pragma once

#include "Platform/TextRecognizer.h"
#include "Platform/TextRecognition/LineReading.h"

#include <QList>
#include <QRect>
#include <QSize>

// The stage that lays the lines of a picture's regions, each read alone
// (see GroundRegions), in with the lines read of the picture as a whole. A
// region's line takes the place of what the picture's reading read of that
// line inside the region, and stands beside what it read of the same line
// outside it ("Order 4412", then the badge's "Delayed", then "13 Dec"); a
// line of the region that the picture's reading did not read is added where
// it stands. A word the picture's reading read surely inside the region that
// the region's reading does not hold whole stays where it was: a region
// reads its lines better, never away a word read surely.
namespace RegionLayout {

// A line read, with its words and its box in pixels of the picture (y down).
struct Line {
    RecognizedLine line;  // its box in fractions of the picture, from the bottom
    QList<LineReading::Word> words;
    QRect box;
};

// A region and its lines read alone, in pixels of the picture.
struct Region {
    QRect box;
    QList<Line> lines;
};

// `page` (the picture's lines, in reading order) with the lines of
// `regions` laid in, on a picture of `size`, in reading order.
QList<Line> laidTogether(QList<Line> page, const QList<Region>& regions, const QSize& size);

// `box`, in pixels of a picture of `size`, in fractions of it counted from
// its bottom, and back.
QRectF fractionBox(const QRect& box, const QSize& size);
QRect pixelBox(const QRectF& box, const QSize& size);

}  // namespace RegionLayout
