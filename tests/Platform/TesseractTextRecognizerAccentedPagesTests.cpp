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

#include <QFile>

#include <gtest/gtest.h>

// Whole pages of accented sentences over every ground.

using RenderedText::render;
using RenderedText::renderOver;
using RenderedText::Texture;

// Pages of everyday sentences in thirteen languages written in Latin
// letters, over the grounds screens put behind text, at 12 to 28 pixels:
// nearly every word is read, and nearly every accented word with its
// accents. It misses most at 12 pixels over grain, and the comma below
// Romanian's "ș" and "ț" at 12 to 16 pixels.
TEST(TesseractTextRecognizer, ReadsAccentedPagesOverEveryGroundAccentsAndAll)
{
    for (const char* model : {"Latin", "vie"})
        ASSERT_TRUE(QFile::exists(QStringLiteral("%1/%2.traineddata").arg(TesseractTextRecognizer::defaultDataPath, model)))
            << "scripts/install-deps installs the Latin-script and Vietnamese models";
    TesseractTextRecognizer recognizer;
    TextPages::Tally all, accented;
    for (const TextPages::Page& page : TextPages::accented(12)) {
        const TextRecognitionResult result = recognizer.recognize(page.image);
        ASSERT_TRUE(result.succeeded()) << result.error.toStdString();
        const QString read = textsOf(result).join(u'\n');
        // The same page with only its accented words, to count them apart.
        TextPages::Page accentedOnly = page;
        for (TextPages::Band& band : accentedOnly.bands)
            for (QString& line : band.lines) {
                QStringList words = line.split(u' ');
                words.removeIf([](const QString& word) { return !TextPages::isAccented(word); });
                line = words.join(u' ');
            }
        const QList<TextPages::Tally> words = TextPages::perBand(page, read);
        const QList<TextPages::Tally> accentedWords = TextPages::perBand(accentedOnly, read);
        for (qsizetype b = 0; b < page.bands.size(); ++b) {
            all += words[b];
            accented += accentedWords[b];
            if (words[b].right < words[b].drawn)
                std::cout << TextPages::name(page.bands[b].ground).toStdString() << " at " << page.bands[b].pixelSize
                          << " px: " << words[b].right << " of " << words[b].drawn << " words of \""
                          << page.bands[b].lines.join(u'/').toStdString() << "\"\n";
        }
    }
    std::cout << "all words: " << all.recall() << " of " << all.drawn << ", accented words: " << accented.recall()
              << " of " << accented.drawn << "\n";
    EXPECT_GE(all.recall(), 0.95);
    EXPECT_GE(accented.recall(), 0.95);
}
