/*
 * Runs the engine once over a picture, or one block of it, and turns its results into lines with
 * words, pixel boxes and boxes as fractions of the picture. The engine's results are walked word
 * by word into two lists, `readings` and `boxes`, which share their index and must stay in step.
 * Then unsure scraps are cut from the lines' ends, and last the lines that still have text are
 * converted for the merge. The engine object is the caller's; its picture and results are cleared
 * before returning.
 */
#include "Platform/TextRecognition/PlainReading.h"

#include "Platform/TextRecognition/PictureShades.h"
#include "Platform/TextRecognition/ReadingParameters.h"
#include "Platform/TextRecognition/WordForms.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <memory>

QList<PlainReading::Line> PlainReading::read(tesseract::TessBaseAPI& api, const QImage& colour, int resolution,
                                             const QRect& area)
{
    QList<Line> lines;
    // The picture comes first, as the resolution and the rectangle set below apply to the picture
    // the engine holds. The 3 is bytes per pixel, so `colour` must be 24-bit.
    api.SetImage(colour.constBits(), colour.width(), colour.height(), 3, static_cast<int>(colour.bytesPerLine()));
    api.SetSourceResolution(resolution > 0 ? resolution : ReadingParameters::unknownResolution);
    if (area.isNull()) {
        api.SetPageSegMode(tesseract::PSM_AUTO);
    } else {
        api.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
        api.SetRectangle(area.x(), area.y(), area.width(), area.height());
    }
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        return lines;
    }
    QList<QRect> boxes;
    QList<LineReading> readings;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            // The walk goes by words, so a line is opened at its first word and that word, like
            // those after it, is then added to the last reading.
            if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
                int left, top, right, bottom;
                if (it->Empty(tesseract::RIL_TEXTLINE)
                    || !it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                    continue;
                // The engine hands over text made with new[], hence the array form of unique_ptr.
                std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                LineReading reading;
                reading.text = QString::fromUtf8(utf8.get()).simplified();
                readings.append(reading);
                // The engine's right and bottom lie one past the box, while QRect's corners are
                // inside it: left 10 and right 20 become columns 10 to 19, a width of 10.
                boxes.append(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
            }
            if (!readings.isEmpty() && !it->Empty(tesseract::RIL_WORD))
                readings.last().addWordsAt(*it, api.GetInputImage());
        } while (it->Next(tesseract::RIL_WORD));
    }
    // The iterator points into the engine's results, so it must go before they are cleared.
    it.reset();
    api.Clear();
    // A mark or a letter or two at a line's end, read unsurely, off the even
    // ground the word beside it stands on (grain, a wallpaper's pattern
    // beside a card of text: little of it is of that ground's shade, where
    // a letter on it leaves a third and more), is no part of the line: the
    // engine reads letters and marks into the pattern, and the line and its
    // box end where its words' ink ends.
    for (qsizetype i = 0; i < readings.size(); ++i) {
        QList<LineReading::Word> words = readings[i].wordList;
        if (words.size() < 2)
            continue;
        // Made at most once a line, and only when a word is doubtful enough to need it. It covers
        // just the line's box, so bands are shifted by the box's corner before they are looked up
        // in it.
        QImage gray;
        const auto band = [&](const LineReading::Word& word) {
            return QRect(QPoint(word.left, boxes[i].top()), QPoint(word.right - 1, boxes[i].bottom()));
        };
        const auto offGround = [&](const LineReading::Word& word, const LineReading::Word& beside) {
            if (ReadingMerge::isSureWord(word.text, word.confidence) || WordForms::bare(word.text).size() > 2)
                return false;
            if (gray.isNull())
                gray = colour.copy(boxes[i]).convertToFormat(QImage::Format_Grayscale8);
            const int ground = PictureShades::evenGroundShade(gray, band(beside).translated(-boxes[i].topLeft()));
            // Without an even ground under the neighbour (-1) there is nothing to compare with,
            // and the word stays.
            return ground >= 0
                && PictureShades::groundShare(gray, band(word).translated(-boxes[i].topLeft()), ground)
                < ReadingParameters::offGroundShare;
        };
        bool dropped = false;
        // Scraps are peeled off one at a time, each judged against the word that is then its
        // neighbour, and the first word kept ends the peeling. The size check leaves at least one
        // word in the line.
        while (words.size() > 1 && offGround(words.last(), words[words.size() - 2])) {
            words.removeLast();
            dropped = true;
        }
        while (words.size() > 1 && offGround(words.first(), words[1])) {
            words.removeFirst();
            dropped = true;
        }
        if (!dropped)
            continue;
        // Built anew from the words left, so that the confidence taken from it below no longer
        // counts the dropped ones.
        LineReading kept;
        for (const LineReading::Word& word : std::as_const(words))
            kept.add(word);
        kept.text = LineReading::textOf(words);
        readings[i] = kept;
        // The box may only shrink here, never grow past what the engine gave. A word's right lies
        // one past its ink, hence the - 1.
        boxes[i].setLeft(std::max(boxes[i].left(), words.first().left));
        boxes[i].setRight(std::min(boxes[i].right(), words.last().right - 1));
    }

    const QSize size = colour.size();
    for (qsizetype i = 0; i < readings.size(); ++i) {
        if (readings[i].text.isEmpty())
            continue;
        const QRect& box = boxes[i];
        Line line;
        line.reading = readings[i];
        line.box = box;
        line.line.words = readings[i].wordList;
        line.line.line.text = readings[i].text;
        line.line.line.confidence = readings[i].confidence();
        // The fractions count y upwards from the picture's bottom: in a picture 100 high, a box at
        // y 10 and 20 high gets (100 - 10 - 20) / 100 = 0.7.
        line.line.line.boundingBox = QRectF(double(box.x()) / size.width(),
                                            double(size.height() - box.y() - box.height()) / size.height(),
                                            double(box.width()) / size.width(), double(box.height()) / size.height());
        // These are the words ReadingMerge::keepsSureWords() demands of another reading before it
        // may replace this line.
        for (const LineReading::Word& word : readings[i].wordList)
            if (ReadingMerge::isSureWord(word.text, word.confidence))
                line.line.sureWords.append(word.text);
        lines.append(line);
    }
    return lines;
}
