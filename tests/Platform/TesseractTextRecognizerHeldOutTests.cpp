#include "Platform/TesseractTextRecognizer.h"

#include "support/HeldOutPictures.h"
#include "support/TextPages.h"

#include <QMap>

#include <iomanip>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

// Pictures the recognizer was never tuned on: pages a browser engine
// rendered (gradient headers, cards over plasma with a plain margin, blurred
// and photographic grounds, buttons, tables, dark mode, dialogs, small print,
// whole pages, at 1x and 2x) and dark terminals and editors of real programs,
// each beside what Debian's tesseract program read from the same file. What
// a user gets is never less than that program gives them: on every picture
// at least its words, and nearly every word over the whole set.
TEST(TesseractTextRecognizerHeldOut, ReadsEveryPictureAtLeastAsWellAsTheTesseractProgram)
{
    QString error;
    const QList<HeldOutPictures::Picture> pictures = HeldOutPictures::load(HeldOutPictures::folder(), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    TesseractTextRecognizer recognizer;
    struct Row {
        int pictures = 0;
        TextPages::Tally ours, program;
    };
    QMap<QString, Row> grounds;
    Row total;
    for (const HeldOutPictures::Picture& picture : pictures) {
        const TextRecognitionResult result = recognizer.recognize(picture.image);
        ASSERT_TRUE(result.succeeded()) << picture.name.toStdString() << ": " << result.error.toStdString();
        QStringList lines;
        for (const RecognizedLine& line : result.lines)
            lines << line.text;
        const TextPages::Tally ours = TextPages::wordsFound(picture.shown, lines.join(u'\n'));
        const TextPages::Tally program = TextPages::wordsFound(picture.shown, picture.programReading);
        // The manifest's figure is the same count made when the program ran.
        EXPECT_EQ(program.right, picture.program.right) << picture.name.toStdString();
        EXPECT_EQ(program.drawn, picture.program.drawn) << picture.name.toStdString();

        // Whole words only: no tolerance, a word the program read and we
        // did not is a word the user has to type.
        EXPECT_GE(ours.right, program.right)
            << picture.name.toStdString() << " (" << picture.ground.toStdString() << "): " << ours.right << " of "
            << ours.drawn << " words, the tesseract program " << program.right << "\nread:\n"
            << lines.join(u'\n').toStdString() << "\n";
        std::cout << std::left << std::setw(38) << picture.name.toStdString() << std::right << std::setw(4)
                  << ours.right << " /" << std::setw(4) << ours.drawn << "   tesseract program" << std::setw(4)
                  << program.right << "\n";
        for (Row* row : {&grounds[picture.ground], &total}) {
            ++row->pictures;
            row->ours += ours;
            row->program += program;
        }
    }

    std::ostringstream table;
    table << std::fixed << std::setprecision(3) << std::left << std::setw(16) << "ground" << std::right
          << std::setw(9) << "pictures" << std::setw(7) << "words" << std::setw(7) << "ours"
          << std::setw(11) << "tesseract\n";
    auto print = [&table](const QString& name, const Row& row) {
        table << std::left << std::setw(16) << name.toStdString() << std::right << std::setw(9) << row.pictures
              << std::setw(7) << row.ours.drawn << std::setw(7) << row.ours.recall() << std::setw(10)
              << row.program.recall() << "\n";
    };
    for (auto it = grounds.cbegin(); it != grounds.cend(); ++it)
        print(it.key(), it.value());
    print(QStringLiteral("all"), total);
    std::cout << table.str();
    // Nearly every word of the set: 0.971 now, against the tesseract
    // program's 0.881. What is still missed is mostly the engine's own
    // misreading of single letters and marks (a dot or a dash in a small
    // grid's number, a bracket beside a word where a rule was).
    EXPECT_GE(total.ours.recall(), 0.97) << table.str();
}

// The pages the clean-up was tuned on, beside what the tesseract program read
// from each of them (stored with the held-out set): no page, English or
// accented, is read worse than that program reads it.
TEST(TesseractTextRecognizerHeldOut, ReadsEveryTuningPageAtLeastAsWellAsTheTesseractProgram)
{
    // The count the pages were written with (bench_TextRecognitionBench
    // --save-tuning-pages); the first pages are the same whatever the count.
    constexpr int pagesOfEachKind = 12;
    const std::pair<QString, QList<TextPages::Page>> kinds[] = {
        {QStringLiteral("varied"), TextPages::varied(pagesOfEachKind)},
        {QStringLiteral("accented"), TextPages::accented(pagesOfEachKind)},
    };
    TesseractTextRecognizer recognizer;
    QMap<QString, std::pair<TextPages::Tally, TextPages::Tally>> grounds;
    for (const auto& [kind, pages] : kinds)
        for (qsizetype p = 0; p < pages.size(); ++p) {
            const QString name = QStringLiteral("%1-%2").arg(kind).arg(p, 2, 10, QChar(u'0'));
            const QString theirs = HeldOutPictures::programReadingOfTuningPage(HeldOutPictures::folder(), name);
            ASSERT_FALSE(theirs.isEmpty()) << name.toStdString() << ": the tesseract program's reading is not stored";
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
