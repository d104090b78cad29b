#pragma once

#include "Platform/TesseractTextRecognizer.h"
#include "Platform/TextRecognition/LineGeometry.h"
#include "Platform/TextRecognition/ReadingMerge.h"
#include "Platform/TextRecognition/ReadingParameters.h"
#include "Platform/TextRecognition/WordForms.h"

#include "support/HeldOutPictures.h"
#include "support/RenderedText.h"
#include "support/SureWords.h"
#include "support/WatchedTextRecognizer.h"

#include <QHash>
#include <QImage>
#include <QStringList>

#include <algorithm>

// The floor of every recognition, weighed on a picture: nothing read surely
// there is lost, by the engine or by the tesseract program.
namespace SureReadings {

// What `lines` (what the user gets from `image`, the picture named `name`,
// by `recognizer`'s last recognition) lost of what was read surely there,
// one entry per reading, empty when nothing: the words the engine's plain
// reading read surely, every word of each line it read surely, every word
// of each line the clean-up's reading read surely, and the words `program`
// (the tesseract program's stored reading of the same picture, word by
// word) holds as surely as the recognizer calls a word of the engine's
// sure.
inline QStringList lost(WatchedTextRecognizer& recognizer, const QImage& image,
                        const QList<HeldOutPictures::ProgramLine>& program, const QStringList& lines)
{
    const auto isWord = [](const QString& word) {
        return std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    };
    // The two readings the recognition laid over each other.
    const WatchedTextRecognizer::Readings readings = recognizer.lastReadings();
    QList<SureWords::PlainLine> plainWords, plainLines, programWords;
    for (const TesseractTextRecognizer::PlainLine& line : readings.plain) {
        plainWords.append({line.line.text, line.sureWords});
        if (line.line.confidence >= ReadingParameters::sureLineConfidence) {
            QStringList words = line.line.text.split(u' ', Qt::SkipEmptyParts);
            words.removeIf([&isWord](const QString& word) { return !isWord(word); });
            plainLines.append({line.line.text, words});
        }
    }
    // How sure the program was of each word it read surely, to name it.
    QHash<QString, double> programConfidence;
    for (const HeldOutPictures::ProgramLine& line : program) {
        QStringList text, sure;
        for (const HeldOutPictures::ProgramWord& word : line)
            // A bar is a rule between columns that the program ran into
            // the words on either side of it ("jonas_b|can"), never part
            // of a word.
            for (const QString& part : word.text.split(u'|', Qt::SkipEmptyParts)) {
                text << part;
                if (ReadingMerge::isSureWord(part, word.confidence)) {
                    sure << part;
                    programConfidence.insert(part, word.confidence);
                }
            }
        programWords.append({text.join(u' '), sure});
    }
    const QString read = lines.join(u'\n');
    QStringList lost;
    const auto report = [&lost](const char* what, const QStringList& words) {
        if (!words.isEmpty())
            lost << QString::fromLatin1(what) + words.join(QStringLiteral(", "));
    };
    report("the engine's sure words: ", SureWords::missing(plainWords, read));
    report("the engine's sure lines: ", SureWords::missing(plainLines, read));
    // Every line the clean-up's reading read surely, as the recognition that
    // gave `lines` read it, but where the plain reading read a word surely
    // at the place of one of its words and read another: there the plain
    // word stays. Its strips overlap, so it may read a line twice, in part
    // ("Get Mail" beside the toolbar's whole row): of lines over each
    // other, the one of most words.
    QList<TesseractTextRecognizer::PlainLine> cleanedSurely = readings.cleanedSurely;
    std::stable_sort(cleanedSurely.begin(), cleanedSurely.end(),
                     [](const auto& a, const auto& b) { return a.words.size() > b.words.size(); });
    const auto pixels = [&image](const QRectF& box) { return RenderedText::toPixels(box, image.size()).toRect(); };
    QList<QRect> taken;
    QList<SureWords::PlainLine> cleanedLines;
    for (const TesseractTextRecognizer::PlainLine& line : std::as_const(cleanedSurely)) {
        const QRect box = pixels(line.line.boundingBox);
        if (std::any_of(taken.cbegin(), taken.cend(),
                        [&box](const QRect& other) { return LineGeometry::sameLine(box, other); }))
            continue;
        taken.append(box);
        QStringList words;
        for (const LineReading::Word& word : line.words) {
            const bool plainWordStays = std::any_of(
                readings.plain.cbegin(), readings.plain.cend(), [&](const TesseractTextRecognizer::PlainLine& mine) {
                    return LineGeometry::sameLine(box, pixels(mine.line.boundingBox))
                        && std::any_of(mine.words.cbegin(), mine.words.cend(), [&](const LineReading::Word& theirs) {
                               return std::min(theirs.right, word.right) > std::max(theirs.left, word.left)
                                   && ReadingMerge::isSureWord(theirs.text, theirs.confidence)
                                   && WordForms::bare(theirs.text) != WordForms::bare(word.text);
                           });
                });
            if (isWord(word.text) && !plainWordStays)
                words << word.text;
        }
        cleanedLines.append({line.line.text, words});
    }
    report("the clean-up's sure lines: ", SureWords::missing(cleanedLines, read));
    QStringList programLost;
    // The bars the program ran into words are ones a recognition may hold
    // too ("Theme|Mouse"): weighed the same way on both sides.
    for (QString entry : SureWords::missing(programWords, QString(read).replace(u'|', u' '))) {
        const QString word = entry.section(u' ', 0, 0);
        entry.insert(word.size(), QStringLiteral(" %1%").arg(programConfidence.value(word), 0, 'f', 0));
        programLost << entry;
    }
    report("the tesseract program's sure words: ", programLost);
    return lost;
}

}  // namespace SureReadings
