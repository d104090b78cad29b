#include "SureReadings.h"

#include "Platform/TesseractTextRecognizer.h"

#include "support/HeldOutPictures.h"
#include "support/TextPages.h"

#include <QMap>

#include <iomanip>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

// What the user gets from `picture`, held to the floor: nothing the engine
// or the tesseract program read surely there is lost. Empty where the
// recognition failed, which fails the test.
QStringList readToTheFloor(TesseractTextRecognizer& recognizer, const HeldOutPictures::Picture& picture)
{
    const TextRecognitionResult result = recognizer.recognize(picture.image);
    EXPECT_TRUE(result.succeeded()) << picture.name.toStdString() << ": " << result.error.toStdString();
    QStringList lines;
    for (const RecognizedLine& line : result.lines)
        lines << line.text;
    const QStringList lost = SureReadings::lost(picture.programLines, lines);
    EXPECT_TRUE(lost.isEmpty()) << picture.name.toStdString() << " lost " << lost.join(u"; ").toStdString()
                                << "\nread:\n" << lines.join(u'\n').toStdString();
    return lines;
}

}  // namespace

// Pictures kept apart from the tuning pages: pages a browser engine
// rendered (gradient headers, cards over plasma with a plain margin, blurred
// and photographic grounds, buttons, tables, dark mode, dialogs, small print,
// whole pages, at 1x and 2x) and dark terminals and editors of real programs,
// each beside what Debian's tesseract program (held to one thread, as
// tests/data/heldout/make runs it) read from the same file. What a user gets
// is never less than that program gives them: on every picture at least its
// words, and every word the engine alone read surely. They are not unseen:
// some of the reading rules were chosen by looking at how these pictures
// read, so their figures flatter the recognizer somewhat; rules are tuned
// on the tuning pages, and a picture here that reads worse after a change
// is reported, not tuned away. Whatever a picture reads, nothing read
// surely there is lost: no word the engine or the program read surely, no
// line the engine read surely. The table of grounds is printed, never held
// to a figure of the day: a pass mark raised to each day's score had the
// recognizer tuned to these pictures.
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
        const QStringList lines = readToTheFloor(recognizer, picture);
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
}

// The second held-out set, windows of real programs (tests/data/heldout2):
// a measure the bench reports, held to no figure, but to the same floor as
// every other picture: nothing the engine or the tesseract program read
// surely there is lost. Its words per window are printed, never held.
TEST(TesseractTextRecognizerHeldOut, KeepsWhatWasReadSurelyOnEveryWindowOfTheSecondSet)
{
    QString error;
    const QList<HeldOutPictures::Picture> pictures =
        HeldOutPictures::load(HeldOutPictures::secondFolder(), &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    TesseractTextRecognizer recognizer;
    TextPages::Tally ours, program;
    for (const HeldOutPictures::Picture& picture : pictures) {
        const QStringList lines = readToTheFloor(recognizer, picture);
        const TextPages::Tally read = TextPages::wordsFound(picture.shown, lines.join(u'\n'));
        const TextPages::Tally theirs = TextPages::wordsFound(picture.shown, picture.programReading);
        std::cout << std::left << std::setw(38) << picture.name.toStdString() << std::right << std::setw(4)
                  << read.right << " /" << std::setw(4) << read.drawn << "   tesseract program" << std::setw(4)
                  << theirs.right << "\n";
        ours += read;
        program += theirs;
    }
    std::cout << std::fixed << std::setprecision(3) << "all: " << ours.right << " of " << ours.drawn << " words ("
              << ours.recall() << "), the tesseract program " << program.right << " (" << program.recall() << ")\n";
}
