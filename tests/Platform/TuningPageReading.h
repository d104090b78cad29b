#pragma once

#include "SureReadings.h"

#include "Platform/TesseractTextRecognizer.h"

#include "support/HeldOutPictures.h"
#include "support/TextPages.h"

#include <QMap>

#include <iomanip>
#include <iostream>

#include <gtest/gtest.h>

namespace TuningPageReading {

// The count the pages were written with (bench_TextRecognitionBench
// --save-tuning-pages); the first pages are the same whatever the count.
constexpr int tuningPagesOfEachKind = 12;

// The tuning pages of one kind ("varied", "accented"), beside what the
// tesseract program read from each of them (stored with the held-out set):
// no page is read worse than that program reads it, and none loses a word
// the engine or the program read surely, or a line the engine read surely.
// A program of each kind, each well inside the test time limit.
inline void readEveryTuningPage(const QString& kind, const QList<TextPages::Page>& pages)
{
    TesseractTextRecognizer recognizer;
    QMap<QString, std::pair<TextPages::Tally, TextPages::Tally>> grounds;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QString name = QStringLiteral("%1-%2").arg(kind).arg(p, 2, 10, QChar(u'0'));
        const QString theirs = HeldOutPictures::programReadingOfTuningPage(HeldOutPictures::folder(), name);
        const QList<HeldOutPictures::ProgramLine> theirWords =
            HeldOutPictures::programWordsOfTuningPage(HeldOutPictures::folder(), name);
        ASSERT_FALSE(theirs.isEmpty() || theirWords.isEmpty())
            << name.toStdString() << ": the tesseract program's reading is not stored";
        // A changed page generator makes other pages than the program read:
        // its readings are then to be made again (tests/data/heldout/make).
        int shown = 0;
        for (const TextPages::Band& band : pages[p].bands)
            shown += TextPages::wordsFound(band.lines, QString()).drawn;
        ASSERT_EQ(HeldOutPictures::wordsOfTuningPageWhenRead(HeldOutPictures::folder(), name), shown)
            << name.toStdString() << ": the stored reading is of another page";
        const TextRecognitionResult result = recognizer.recognize(pages[p].image);
        ASSERT_TRUE(result.succeeded()) << result.error.toStdString();
        QStringList lines;
        for (const RecognizedLine& line : result.lines)
            lines << line.text;
        const QStringList lost = SureReadings::lost(theirWords, lines);
        EXPECT_TRUE(lost.isEmpty()) << name.toStdString() << " lost " << lost.join(u"; ").toStdString()
                                    << "\nread:\n" << lines.join(u'\n').toStdString();
        const QList<TextPages::Tally> ours = TextPages::perBand(pages[p], lines.join(u'\n'));
        const QList<TextPages::Tally> program = TextPages::perBand(pages[p], theirs);
        TextPages::Tally ourPage, programPage;
        for (qsizetype b = 0; b < pages[p].bands.size(); ++b) {
            auto& [ourGround, programGround] = grounds[kind + u' ' + TextPages::name(pages[p].bands[b].ground)];
            ourGround += ours[b];
            programGround += program[b];
            ourPage += ours[b];
            programPage += program[b];
        }
        EXPECT_GE(ourPage.right, programPage.right)
            << name.toStdString() << ": " << ourPage.right << " of " << ourPage.drawn
            << " words, the tesseract program " << programPage.right << "\nread:\n"
            << lines.join(u'\n').toStdString() << "\n";
    }
    std::cout << std::fixed << std::setprecision(3);
    for (auto it = grounds.cbegin(); it != grounds.cend(); ++it)
        std::cout << std::left << std::setw(24) << it.key().toStdString() << std::right << std::setw(5)
                  << it->first.drawn << " words  ours " << it->first.recall() << "  tesseract program "
                  << it->second.recall() << "\n";
}

}  // namespace TuningPageReading
