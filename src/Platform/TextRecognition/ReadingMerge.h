#pragma once

#include "Platform/TextRecognizer.h"
#include "Platform/TextRecognition/LineReading.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

// The last stage of a recognition: the engine's plain reading of the
// picture, its floor, with the clean-up's reading laid over it. A line of
// the plain reading gives way only to a reading of the same place that
// keeps every word it read surely, each as a whole word; a line is never
// returned twice.
class ReadingMerge {
public:
    // A line of the plain reading, and the words of it the engine read
    // surely (see isSureWord()).
    struct PlainLine {
        RecognizedLine line;
        QStringList sureWords;
        // Its words, where they stand in the picture's pixels; none where
        // only the line is known.
        QList<LineReading::Word> words;
    };
    // Where a line of the cleaned-up reading was read, for the further
    // models to read it there: the picture the first model read it in, its
    // place there, and that reading, its words where they stand in that
    // picture, which is the picture as it was enlarged `scale` times and
    // framed by `margin` pixels from its column `left` on.
    struct LineSource {
        QImage picture;
        QRect area;
        LineReading first;
        double scale = 1;
        int margin = 0;
        int left = 0;
        // `words` of the picture, where they stand in the picture as it was.
        QList<LineReading::Word> placed(QList<LineReading::Word> words) const;
    };
    // A line of the cleaned-up reading, and its words as PlainLine has them.
    struct ReadLine {
        RecognizedLine line;
        QList<LineReading::Word> words;
        // Where the further models are still to read it; none once they
        // have, or where it needs no reading.
        LineSource source;
    };

    // Whether the plain reading read `word` surely: at least
    // `sureWordConfidence`, and a word of letters or digits, not a mark.
    static bool isSureWord(const QString& word, double confidence);

    // Whether `texts`, another reading of the place of `plain`, holds every
    // word of it read surely, each as a whole word: "10" is not kept by
    // "100", nor "not" by "note". Capitals, accents and the marks at a
    // word's ends are no change of word. Where the plain reading cut a word
    // in two ("jum ps"), the word it cut, whole in the other reading,
    // keeps both parts. Where the plain line, at `plainBox`, stops short of
    // the other reading's box (`theirBox`, both in pixels) at its end or
    // its start, its last or first word may be the start or the end of the
    // other's ("with five d" under "with five dozen"); over the same span
    // it is not ("Total 10" under "Total 100").
    static bool keepsSureWords(const QStringList& texts, const PlainLine& plain, const QRect& plainBox,
                               const QRect& theirBox);

    // The lines of the plain reading (`plain`) with those of the cleaned-up
    // one (`cleaned`) laid over them, on a picture of `size`. Lines of the
    // two readings over each other (see LineGeometry::sameLine), directly
    // or through others, are a group, most often one line of each. By one
    // rule, a group's cleaned-up lines, one below the other (of two over
    // each other, the one of more words), take the place of all its plain
    // lines together where they run along each of them (see
    // LineGeometry::runsAlong), or leave of it only words too unsure for a
    // line of their own (a plain line mostly beside them stays),
    // hold every word of them read surely (see keepsSureWords()), and are
    // surer on average, or read more words and are each sure enough for a
    // new line (`newLineConfidence`); else none does. A cleaned-up line
    // over no plain line is added where it is sure enough for a new line
    // (its words as sure as their letters, see
    // LineReading::asSureAsItsLetters()) and over no line kept. Every other
    // cleaned-up line is left out, so no line comes twice. The plain lines
    // keep their order; added lines go where they stand.
    // `plainAt`, when given, gets for each line the plain line it is, or
    // that it was merged with word by word, or -1; `mergedAt`, the merged
    // reading of each line merged word by word (none for the others);
    // `wordsOf`, the words of each line where they stand in the picture.
    // Where a group is one plain line and one cleaned-up line, both with
    // their words, the two are merged word by word instead (see
    // wordByWord()).
    static QList<RecognizedLine> overPlainReading(const QList<PlainLine>& plain, const QList<ReadLine>& cleaned,
                                                  const QSize& size, QList<qsizetype>* plainAt = nullptr,
                                                  QList<LineReading>* mergedAt = nullptr,
                                                  QList<QList<LineReading::Word>>* wordsOf = nullptr);
    static QList<RecognizedLine> overPlainReading(const QList<PlainLine>& plain, const QList<RecognizedLine>& cleaned,
                                                  const QSize& size, QList<qsizetype>* plainAt = nullptr);

    // One line read twice, `plain` by the plain reading and `other` by the
    // clean-up's, merged place by place: the words of each that stand over
    // each other (see LineReading::wordGroups) are a place, and a place
    // keeps the reading the engine is surer of there, on average over its
    // words, whole words only; the plain one where both are as sure, and
    // wherever it holds a word read surely that the other does not hold
    // whole (the floor, as keepsSureWords() tells it: a longer word holds
    // it only where it runs past the plain line's last word or before its
    // first). Where the plain line stops short inside its first or last
    // word, the other's word there is that word whole and is taken however
    // surer the engine was of the part; the same holds at the ends of each
    // run of its words, where it read two columns as one line (see
    // ReadingParameters::columnGapLetters). Words only the other
    // reading has (further along the line) are taken where each is sure
    // enough for a new line, and at the ends of the line where they are
    // words, not marks alone; words only the plain one has stay, but for
    // those read as unsurely as grain.
    static LineReading wordByWord(const PlainLine& plain, const QList<LineReading::Word>& other);

    // Which lines of `cleaned` overPlainReading() merges word by word with a
    // line of `plain`: those over one plain line alone, that no other
    // cleaned-up line stands over, both with their words.
    static QList<bool> mergedWordByWord(const QList<PlainLine>& plain, const QList<ReadLine>& cleaned,
                                        const QSize& size);

private:
    // Whether a reading that stops `shortBy` pixels before another's end
    // stops short of it by letters `missingWidth` pixels wide: by half of
    // that at least, more than where the engine put the same word's edges
    // in two readings.
    static bool stopsShort(int shortBy, double missingWidth);
    // `box`, in fractions of a picture of `size` counted from its bottom, in
    // its pixels.
    static QRect pixelBox(const QRectF& box, const QSize& size);
    // `box`, in pixels of a picture of `size`, in fractions of it counted
    // from its bottom.
    static QRectF fractionBox(const QRect& box, const QSize& size);
    // For each of `cleanedBoxes`, the places of `plainBoxes` (the boxes of
    // `plain`) it stands over (LineGeometry::sameLine()), but those of plain
    // lines read as grain beside a surer one.
    static QList<QList<qsizetype>> linesUnder(const QList<PlainLine>& plain, const QList<QRect>& plainBoxes,
                                              const QList<QRect>& cleanedBoxes);
    // The words of `text`, leaving out marks alone (a bar, a dash: the edge
    // of a panel, grain).
    static qsizetype wordCount(const QString& text);
};
