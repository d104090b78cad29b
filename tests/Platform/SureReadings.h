#pragma once

#include "Platform/TextRecognition/ReadingMerge.h"
#include "Platform/TextRecognition/ReadingParameters.h"

#include "support/HeldOutPictures.h"
#include "support/SureWords.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

// The floor of every recognition, weighed on a picture: nothing the engine
// alone read surely there is lost. The engine alone is the tesseract
// program on the same pixels, which reads them as the recognizer's own
// plain reading does.
namespace SureReadings {

// What `lines` (what the user gets from a picture) lost of what the
// tesseract program read surely there (`program`, its reading word by
// word), one entry per kind, empty when nothing: the words it read as
// surely as the recognizer calls a word of the engine's sure, and every
// word of each line it read surely.
inline QStringList lost(const QList<HeldOutPictures::ProgramLine>& program, const QStringList& lines)
{
    const auto isWord = [](const QString& word) {
        return std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    };
    // How sure the program was of each word it read surely, to name it.
    QHash<QString, double> programConfidence;
    QList<SureWords::PlainLine> programWords, programLines;
    for (const HeldOutPictures::ProgramLine& line : program) {
        QStringList text, sure, words;
        double sum = 0;
        for (const HeldOutPictures::ProgramWord& word : line) {
            sum += word.confidence;
            // A bar is a rule between columns that the program ran into
            // the words on either side of it ("jonas_b|can"), never part
            // of a word.
            for (const QString& part : word.text.split(u'|', Qt::SkipEmptyParts)) {
                text << part;
                if (isWord(part))
                    words << part;
                if (ReadingMerge::isSureWord(part, word.confidence)) {
                    sure << part;
                    programConfidence.insert(part, word.confidence);
                }
            }
        }
        programWords.append({text.join(u' '), sure});
        if (!line.isEmpty() && sum / double(line.size()) >= ReadingParameters::sureLineConfidence)
            programLines.append({text.join(u' '), words});
    }
    // The bars the program ran into words are ones a recognition may hold
    // too ("Theme|Mouse"): weighed the same way on both sides.
    const QString read = lines.join(u'\n').replace(u'|', u' ');
    QStringList lost;
    QStringList programLost;
    for (QString entry : SureWords::missing(programWords, read)) {
        const QString word = entry.section(u' ', 0, 0);
        entry.insert(word.size(), QStringLiteral(" %1%").arg(programConfidence.value(word), 0, 'f', 0));
        programLost << entry;
    }
    if (!programLost.isEmpty())
        lost << QStringLiteral("the tesseract program's sure words: ") + programLost.join(QStringLiteral(", "));
    if (const QStringList missing = SureWords::missing(programLines, read); !missing.isEmpty())
        lost << QStringLiteral("the tesseract program's sure lines: ") + missing.join(QStringLiteral(", "));
    return lost;
}

}  // namespace SureReadings
