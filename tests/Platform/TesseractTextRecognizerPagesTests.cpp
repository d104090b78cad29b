#include "Platform/TesseractTextRecognizer.h"

#include "support/ConfinedProcessors.h"
#include "support/RecognizedTexts.h"
#include "support/RenderedText.h"
#include "support/TesseractProgram.h"
#include "support/TextPages.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QMap>
#include <QPainter>
#include <QPainterPath>

#include <iostream>

#include <cmath>

#include <gtest/gtest.h>

// Whole pages of every ground read beside the tesseract program.

using RenderedText::render;
using RenderedText::renderOver;
using RenderedText::Texture;

// Pages of bands over the grounds screens put behind text (plain and dark
// windows, coloured text, gradients, translucent cards over textures and
// photographs, buttons, highlights) at 12 to 28 pixels: nearly every word of
// every ground is read, and on no ground fewer than the tesseract program
// reads from the same pixels.
TEST(TesseractTextRecognizer, ReadsTheWordsOfEveryGroundAtLeastAsWellAsTheTesseractProgram)
{
    TesseractTextRecognizer recognizer;
    const QList<TextPages::Page> pages = TextPages::varied(4);
    QMap<QString, TextPages::Tally> ours, program;
    TextPages::Tally total;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const TextPages::Page& page = pages[p];
        const TextRecognitionResult result = recognizer.recognize(page.image);
        ASSERT_TRUE(result.succeeded()) << result.error.toStdString();
        const QString read = textsOf(result).join(u'\n');
        const QString theirs = TesseractProgram::reads(page.image);
        ASSERT_FALSE(theirs.isEmpty()) << "scripts/install-deps installs the tesseract program";
        const QList<TextPages::Tally> mine = TextPages::perBand(page, read);
        const QList<TextPages::Tally> peer = TextPages::perBand(page, theirs);
        for (qsizetype b = 0; b < page.bands.size(); ++b) {
            const QString ground = TextPages::name(page.bands[b].ground);
            ours[ground] += mine[b];
            program[ground] += peer[b];
            total += mine[b];
            if (mine[b].right < mine[b].drawn)
                std::cout << "page " << p << ", " << ground.toStdString() << " at " << page.bands[b].pixelSize
                          << " px: " << mine[b].right << " of " << mine[b].drawn << " words\n";
        }
    }
    for (auto it = ours.cbegin(); it != ours.cend(); ++it) {
        std::cout << it.key().toStdString() << ": " << it->recall() << " (tesseract program "
                  << program[it.key()].recall() << ")\n";
        EXPECT_GE(it->right, program[it.key()].right) << it.key().toStdString();
    }
    EXPECT_GE(total.recall(), 0.95);
}

// A capture of a column of buttons (white titles on blue, a light page
// around them), as a dialog or a web form shows them: every title is read,
// and nothing else. Turned light as it was, the blue stayed mid-grey, and
// the layout pass took each button for one dark blot.
TEST(TesseractTextRecognizer, ReadsTheTitlesOfAColumnOfButtons)
{
    TesseractTextRecognizer recognizer;
    int columns = 0;
    for (const TextPages::Page& page : TextPages::varied(12))
        for (const TextPages::Band& band : page.bands) {
            if (band.ground != TextPages::Ground::button)
                continue;
            ++columns;
            const TextRecognitionResult result = recognizer.recognize(page.image.copy(band.area));
            ASSERT_TRUE(result.succeeded()) << result.error.toStdString();
            EXPECT_EQ(textsOf(result), band.lines)
                << band.pixelSize << " px: " << textsOf(result).join(u'|').toStdString();
        }
    EXPECT_GE(columns, 4);
}
