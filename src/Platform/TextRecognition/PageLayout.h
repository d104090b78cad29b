#pragma once

#include <QImage>
#include <QList>
#include <QRect>

namespace tesseract {
class TessBaseAPI;
}

// The engine's layout pass over a picture: where its lines and blocks of
// text are, before any is read.
class PageLayout {
public:
    // The text blocks the layout pass finds on `picture` (8-bit gray or
    // 24-bit colour), in reading order, each cut at the gaps between its
    // lines into strips of `linesPerStrip` lines (whatever the number of
    // processors); `medianLineHeight` gets the middle line's height, and
    // `lineCount`, when given, how many lines they hold. `oneBlock`: blocks
    // side by side with a gap of a few letters between them (a screen's
    // rows: a listing's columns) taken together as one, cut only between
    // rows of lines.
    static QList<QRect> strips(tesseract::TessBaseAPI& api, const QImage& picture, int* medianLineHeight,
                               int resolution, int* lineCount, bool oneBlock = false);
    // Every line the layout pass finds on `gray`, in pixels, that holds ink
    // (see PictureShades::holdsInk()); `adaptive`: with the engine's
    // adaptive threshold instead of its global one.
    static QList<QRect> lineBoxes(tesseract::TessBaseAPI& api, const QImage& gray, bool adaptive);
};
