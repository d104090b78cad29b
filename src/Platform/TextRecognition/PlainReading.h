#pragma once

#include "Platform/TextRecognition/LineReading.h"
#include "Platform/TextRecognition/ReadingMerge.h"

#include <QImage>
#include <QList>
#include <QRect>

namespace tesseract {
class TessBaseAPI;
}

// The floor of every recognition: the engine's own reading of the whole
// picture, every setting the engine's default, as the tesseract program
// reads the same pixels saved to a file, but for its words cut where single
// characters stand apart (see LineReading::wordsAt()) and the grain it read
// unsurely at a line's end, off the line's ground. Whatever else is done,
// no line it read surely is lost or changed for a worse reading.
class PlainReading {
public:
    // A line of the plain reading with the first model's words.
    struct Line {
        ReadingMerge::PlainLine line;
        LineReading reading;
        QRect box;  // in pixels, y down
    };
    // The reading of `colour` (24-bit) as it is, as the tesseract program
    // reads it from a file of `resolution` dots per inch (0: from a file that
    // names none, the engine reckoning one from the size of the text).
    // `area`, when given, is read alone as one block of text.
    static QList<Line> read(tesseract::TessBaseAPI& api, const QImage& colour, int resolution, const QRect& area = {});
};
