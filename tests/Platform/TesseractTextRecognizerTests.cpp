#include "Platform/FreeProcessors.h"
#include "Platform/TesseractTextRecognizer.h"
#include "Platform/TextRecognition/LineReading.h"
#include "Platform/TextRecognition/PictureCleanUp.h"
#include "Platform/TextRecognition/PictureShades.h"
#include "Platform/TextRecognition/ReadingMerge.h"
#include "Platform/TextRecognition/ReadingParameters.h"

#include "support/ConfinedProcessors.h"
#include "support/FixedFreeProcessors.h"
#include "support/RecognizedTexts.h"
#include "support/RenderedText.h"
#include "support/TestFonts.h"
#include "support/TextPages.h"
#include "support/RecognizerLog.h"

#include <QFile>
#include <QFontMetrics>
#include <QMap>
#include <QPainter>
#include <QTemporaryDir>

#include <iostream>

#include <cmath>

#include <cstring>
#include <thread>

#include <gtest/gtest.h>

using RenderedText::render;
using RenderedText::renderOver;
using RenderedText::Texture;
using RenderedText::toPixels;

namespace {

// Three lines in three languages, of which two need models beyond English.
QStringList threeLanguages()
{
    return {QStringLiteral("Grüße aus München: die Straße ist schön"), QStringLiteral("Quarterly report for the northern region"),
            QStringLiteral("Déjà vu, l'été à Besançon était très sec")};
}

QImage threeLanguagesPage()
{
    const QStringList sentences = threeLanguages();
    QList<RenderedText::Line> lines;
    for (qsizetype i = 0; i < sentences.size(); ++i)
        lines.append({sentences[i], 18, 20, int(40 + 36 * i)});
    return render(QSize(600, 160), lines);
}

}  // namespace

TEST(TesseractTextRecognizer, ReadsLinesOfTwoSizesWithBoxesOverTheirWords)
{
    TesseractTextRecognizer recognizer;
    QList<QRect> ink;
    const QSize size(900, 320);
    const QImage image = render(size,
                                {{QStringLiteral("Quarterly report for the northern region"), 26, 30, 60},
                                 {QStringLiteral("Revenue grew by twelve percent this year"), 16, 30, 130},
                                 {QStringLiteral("Details at https://example.com/report"), 16, 30, 180},
                                 {QStringLiteral("Questions go to the finance team"), 26, 30, 260}},
                                &ink);
    const TextRecognitionResult result = recognizer.recognize(image);
    ASSERT_TRUE(result.succeeded()) << result.error.toStdString();
    const QStringList expected = {QStringLiteral("Quarterly report for the northern region"),
                                  QStringLiteral("Revenue grew by twelve percent this year"),
                                  QStringLiteral("Details at https://example.com/report"),
                                  QStringLiteral("Questions go to the finance team")};
    ASSERT_EQ(result.lines.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.lines[i].text, expected[i]);
        const QRectF box = toPixels(result.lines[i].boundingBox, size);
        // The box covers the ink of the line, give or take a few pixels.
        const QRectF core = QRectF(ink[i]).adjusted(3, 3, -3, -3);
        EXPECT_TRUE(box.contains(core)) << i << " box " << box.x() << "," << box.y() << " " << box.width() << "x"
                                       << box.height();
        EXPECT_LT(box.height(), ink[i].height() * 1.8) << i;
    }
}

TEST(TesseractTextRecognizer, ReadsSmallTextAndLightOnDarkText)
{
    TesseractTextRecognizer recognizer;
    struct Case {
        int pixels;
        QColor ink, paper;
    };
    const Case cases[] = {{10, Qt::black, Qt::white}, {12, Qt::black, Qt::white}, {14, QColor(230, 230, 230), QColor(30, 30, 35)}};
    for (const Case& c : cases) {
        const QString text = QStringLiteral("Settings saved to your profile folder");
        const QImage image = render(QSize(360, 40), {{text, c.pixels, 8, 26}}, nullptr, c.ink, c.paper);
        const TextRecognitionResult result = recognizer.recognize(image);
        ASSERT_TRUE(result.succeeded()) << c.pixels;
        ASSERT_EQ(result.lines.size(), 1) << c.pixels;
        EXPECT_EQ(result.lines[0].text, text) << c.pixels;
    }
}

// A screen as editors and terminals show it: a light page beside a dark
// panel, a dark page beside a light one, a terminal. Every sentence is read
// whichever way round its colours are (the engine may join two sentences on
// one baseline into one line), and no seam at a panel's border is read as a
// character.
TEST(TesseractTextRecognizer, ReadsLightOnDarkPanelsBesideDarkOnLightText)
{
    struct Case {
        const char* name;
        QColor leftInk, leftPaper, rightInk, rightPaper;
    };
    const Case cases[] = {
        {"light page, dark panel", QColor(20, 20, 20), QColor(250, 250, 250), QColor(212, 212, 212), QColor(30, 30, 30)},
        {"dark page, light panel", QColor(220, 222, 228), QColor(24, 26, 32), QColor(40, 40, 40), QColor(245, 245, 240)},
        {"terminal", QColor(80, 250, 120), QColor(0, 0, 0), QColor(255, 255, 255), QColor(0, 0, 0)},
    };
    const QStringList left = {QStringLiteral("Open the project folder first"),
                              QStringLiteral("Then build every target again")};
    const QStringList right = {QStringLiteral("make install finished without errors"),
                               QStringLiteral("copied seven files into place")};
    TesseractTextRecognizer recognizer;
    for (const Case& c : cases) {
        const QSize half(480, 200);
        const QImage leftSide = render(half, {{left[0], 15, 24, 70}, {left[1], 15, 24, 110}}, nullptr, c.leftInk,
                                       c.leftPaper);
        const QImage rightSide = render(half, {{right[0], 15, 24, 70}, {right[1], 15, 24, 110}}, nullptr, c.rightInk,
                                        c.rightPaper);
        QImage screen(960, 200, QImage::Format_RGB32);
        QPainter painter(&screen);
        painter.drawImage(0, 0, leftSide);
        painter.drawImage(480, 0, rightSide);
        painter.end();

        const TextRecognitionResult result = recognizer.recognize(screen);
        ASSERT_TRUE(result.succeeded()) << c.name;
        QStringList texts;
        for (const RecognizedLine& line : result.lines)
            texts << line.text;
        const QString read = texts.join(u' ');
        // Reading order: the first baseline (both sides) before the second.
        const QString expected = left[0] + u' ' + right[0] + u' ' + left[1] + u' ' + right[1];
        QString expectedAlone = left[0] + u' ' + left[1] + u' ' + right[0] + u' ' + right[1];
        EXPECT_TRUE(read == expected || read == expectedAlone) << c.name << ": " << read.toStdString();
    }
}

TEST(TesseractTextRecognizer, AnEmptyPictureHasNoLines)
{
    TesseractTextRecognizer recognizer;
    QImage blank(400, 200, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    const TextRecognitionResult result = recognizer.recognize(blank);
    EXPECT_TRUE(result.succeeded());
    EXPECT_TRUE(result.lines.isEmpty());
}

TEST(TesseractTextRecognizer, FailsWithAReasonWhenTheModelIsMissingOrThePictureEmpty)
{
    TesseractTextRecognizer::Settings nowhere;
    nowhere.dataPath = QStringLiteral("/nonexistent/tessdata");
    TesseractTextRecognizer missing(nowhere);
    const TextRecognitionResult noModel = missing.recognize(QImage(100, 50, QImage::Format_RGB32));
    EXPECT_FALSE(noModel.succeeded());
    EXPECT_TRUE(noModel.error.contains(QStringLiteral("/nonexistent/tessdata"))) << noModel.error.toStdString();
    // Asked again, it says the same.
    EXPECT_EQ(missing.recognize(QImage(100, 50, QImage::Format_RGB32)).error, noModel.error);

    TesseractTextRecognizer recognizer;
    EXPECT_FALSE(recognizer.recognize(QImage()).succeeded());
}

TEST(TesseractTextRecognizer, EnlargesOnlySmallTextAndOnlyToAReadableHeight)
{
    struct Case {
        int lineHeight;
        double factor;
    };
    for (const Case& c : {Case{0, 1}, Case{3, 3}, Case{6, 3}, Case{9, 2}, Case{12, 1.5}, Case{16, 18.0 / 16},
                          Case{18, 1}, Case{24, 1}, Case{40, 1}})
        EXPECT_DOUBLE_EQ(TesseractTextRecognizer::upscaleFactor(c.lineHeight), c.factor) << c.lineHeight;

    // A fractional factor keeps the picture's content where it was: a dark
    // column stays centred, at its new size.
    QImage gray(20, 4, QImage::Format_Grayscale8);
    gray.fill(255);
    for (int y = 0; y < 4; ++y)
        for (int x = 8; x < 12; ++x)
            gray.scanLine(y)[x] = 0;
    const QImage big = PictureCleanUp::enlarged(gray, 1.3);
    ASSERT_EQ(big.size(), QSize(26, 5));
    int first = -1, last = -1;
    for (int x = 0; x < big.width(); ++x)
        if (big.constScanLine(2)[x] < 128) {
            first = first < 0 ? x : first;
            last = x;
        }
    EXPECT_NEAR((first + last) / 2.0, 12.5, 0.6);
    EXPECT_NEAR(last - first + 1, 4 * 1.3, 1.0);
}

// Sentences of languages written in Latin letters, accents and all, read
// word for word: each line on its own picture and all of them on one page;
// English reads as before beside them.
TEST(TesseractTextRecognizer, ReadsAccentedSentencesOfManyLanguagesWordForWord)
{
    const QStringList sentences = {
        QStringLiteral("Grüße aus München: die Straße ist schön"),   // German
        QStringLiteral("Déjà vu, l'été à Besançon était très sec"),  // French
        QStringLiteral("El niño comió piña en Año Nuevo"),           // Spanish
        QStringLiteral("A situação da função não é fácil"),          // Portuguese
        QStringLiteral("Perché la città è più bella così"),          // Italian
        QStringLiteral("Dziękuję, że przyszłaś na spotkanie"),       // Polish
        QStringLiteral("Günaydın, çiçekler ağaçta büyüyor"),         // Turkish
        QStringLiteral("Tiếng Việt có dấu rất đẹp"),                 // Vietnamese
        QStringLiteral("Quarterly report for the northern region"),  // English
    };
    for (const char* model : {"Latin", "vie"})
        ASSERT_TRUE(QFile::exists(QStringLiteral("%1/%2.traineddata").arg(TesseractTextRecognizer::defaultDataPath, model)))
            << "scripts/install-deps installs the Latin-script and Vietnamese models";
    TesseractTextRecognizer recognizer;
    QList<RenderedText::Line> page;
    for (qsizetype i = 0; i < sentences.size(); ++i) {
        const TextRecognitionResult alone = recognizer.recognize(render(QSize(560, 54), {{sentences[i], 18, 12, 34}}));
        ASSERT_TRUE(alone.succeeded()) << alone.error.toStdString();
        EXPECT_EQ(textsOf(alone), QStringList{sentences[i]}) << textsOf(alone).join(u'|').toStdString();
        page.append({sentences[i], 18, 20, int(40 + 36 * i)});
    }
    const TextRecognitionResult all = recognizer.recognize(render(QSize(600, int(40 + 36 * sentences.size())), page));
    ASSERT_TRUE(all.succeeded());
    EXPECT_EQ(textsOf(all), sentences) << textsOf(all).join(u'|').toStdString();
}

// Only English where the other models are not installed: plain English is
// read as before, and nothing fails for want of them.
TEST(TesseractTextRecognizer, ReadsWithTheModelsInstalledAndEnglishAlone)
{
    QTemporaryDir onlyEnglish;
    ASSERT_TRUE(QFile::link(QStringLiteral("%1/eng.traineddata").arg(TesseractTextRecognizer::defaultDataPath),
                            onlyEnglish.filePath(QStringLiteral("eng.traineddata"))));
    TesseractTextRecognizer::Settings settings;
    settings.dataPath = onlyEnglish.path();
    TesseractTextRecognizer english(settings);
    const RecognizerLog log;
    const QString text = QStringLiteral("Settings saved to your profile folder");
    const TextRecognitionResult result = english.recognize(render(QSize(400, 40), {{text, 16, 8, 26}}));
    ASSERT_TRUE(result.succeeded()) << result.error.toStdString();
    EXPECT_EQ(textsOf(result), QStringList{text});
    // It holds engines of English alone.
    const QStringList told = log.lines().filter(QStringLiteral("Text engines now:"));
    ASSERT_FALSE(told.isEmpty());
    EXPECT_TRUE(told.last().contains(QStringLiteral("Text engines now: eng 1 ("))) << told.last().toStdString();
}

namespace {

// A model file of `count` entries; `sizes` gives the size of each present
// entry (absent ones are left out), filled with its index.
QByteArray modelFile(quint32 count, const QMap<quint32, int>& sizes)
{
    QByteArray file(int(sizeof(quint32) + count * sizeof(qint64)), '\0');
    std::memcpy(file.data(), &count, sizeof count);
    for (quint32 i = 0; i < count; ++i) {
        qint64 offset = -1;
        if (sizes.contains(i)) {
            offset = file.size();
            file.append(QByteArray(sizes[i], char(i)));
        }
        std::memcpy(file.data() + sizeof count + i * sizeof(qint64), &offset, sizeof offset);
    }
    return file;
}

}  // namespace

// The word list goes only when it is large; every other part but the legacy
// engine's ambiguity table keeps its bytes,
// and a file that is no model (cut short, offsets out of order or out of the
// file) gives nothing to load rather than a crash.
TEST(TesseractTextRecognizer, LeavesOutOnlyALargeWordListAndRefusesBrokenModels)
{
    const QByteArray model = modelFile(24, {{17, 40}, {19, 300}, {21, 12}, {23, 5}});
    EXPECT_EQ(TesseractTextRecognizer::withoutLargeWordList(model, 300), model);
    EXPECT_EQ(TesseractTextRecognizer::withoutLargeWordList(modelFile(24, {{17, 40}}), 10), modelFile(24, {{17, 40}}));
    EXPECT_EQ(TesseractTextRecognizer::withoutLargeWordList(model, 299), modelFile(24, {{17, 40}, {21, 12}, {23, 5}}));
    // The legacy engine's ambiguity table always goes.
    EXPECT_EQ(TesseractTextRecognizer::withoutLargeWordList(modelFile(24, {{1, 9}, {2, 30}, {17, 40}}), 300),
              modelFile(24, {{1, 9}, {17, 40}}));

    QByteArray backwards = model;
    const qint64 late = model.size() - 1;
    std::memcpy(backwards.data() + sizeof(quint32) + 17 * sizeof(qint64), &late, sizeof late);
    QByteArray outside = model;
    const qint64 past = model.size() + 100;
    std::memcpy(outside.data() + sizeof(quint32) + 23 * sizeof(qint64), &past, sizeof past);
    for (const QByteArray& broken : {QByteArray(), QByteArray("\x18\0", 2), model.left(100), backwards, outside,
                                     QByteArray::fromHex("ffffffff")})
        EXPECT_TRUE(TesseractTextRecognizer::withoutLargeWordList(broken, 10).isEmpty())
            << broken.toHex().left(40).toStdString();
}

// Three lines of 28 px text over textured grounds, dark and light ink: every
// line is found whole, its box over all of its ink from the first word to the
// last, and read with at most a letter or a speck of the ground amiss.
TEST(TesseractTextRecognizer, ReadsWholeLinesOverTexturedGrounds)
{
    const QStringList lines = {QStringLiteral("The quick brown fox jumps over the lazy dog"),
                               QStringLiteral("Pack my box with five dozen liquor jugs"),
                               QStringLiteral("Meeting at 10:30 with the design team")};
    struct Case {
        const char* name;
        Texture texture;
        QColor ink;
    };
    const Case cases[] = {
        {"grain", Texture::grain, QColor(20, 20, 20)},
        {"grain, light ink", Texture::grain, Qt::white},
        {"clouds", Texture::clouds, QColor(20, 20, 20)},
        {"tiles", Texture::tiles, QColor(20, 20, 20)},
    };
    TesseractTextRecognizer recognizer;
    const QSize size(760, 170);
    for (const Case& c : cases) {
        const QImage ground = RenderedText::textured(size, c.texture, 7);
        QList<QRect> ink;
        const QImage image = renderOver(ground, {{lines[0], 28, 20, 45}, {lines[1], 28, 20, 93}, {lines[2], 28, 20, 141}},
                                        &ink, c.ink);
        const TextRecognitionResult result = recognizer.recognize(image);
        ASSERT_TRUE(result.succeeded()) << c.name;
        ASSERT_EQ(result.lines.size(), lines.size()) << c.name << ": " << textsOf(result).join(u'|').toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QStringList drawn = lines[i].split(u' ');
            const QStringList read = result.lines[i].text.split(u' ', Qt::SkipEmptyParts);
            int right = 0;
            for (const QString& word : drawn)
                right += read.contains(word) ? 1 : 0;
            EXPECT_GE(right, drawn.size() - 1) << c.name << ": " << result.lines[i].text.toStdString();
            EXPECT_LE(read.size(), drawn.size() + 1) << c.name << ": " << result.lines[i].text.toStdString();
            const QRectF box = RenderedText::toPixels(result.lines[i].boundingBox, size);
            // Give or take one stroke's width, which the grain may swallow.
            EXPECT_TRUE(box.contains(QRectF(ink[i]).adjusted(5, 3, -5, -3)))
                << c.name << " line " << i << ": box from x " << box.left() << " to " << box.right() << ", y " << box.top()
                << " to " << box.bottom() << "; ink from x " << ink[i].left() << " to " << ink[i].right() << ", y "
                << ink[i].top() << " to " << ink[i].bottom();
        }
    }
}

// A plain picture (a window's ground, a gradient) is left exactly as it is:
// only textured ground is turned into ink on white.
TEST(TesseractTextRecognizer, LeavesPlainGroundAsItIsAndWhitensTexturedGround)
{
    QImage plain = render(QSize(400, 120), {{QStringLiteral("Settings saved to your profile folder"), 10, 8, 30},
                                            {QStringLiteral("Revenue grew by twelve percent"), 14, 8, 70}})
                       .convertToFormat(QImage::Format_Grayscale8);
    QImage gradient(400, 120, QImage::Format_Grayscale8);
    for (int y = 0; y < gradient.height(); ++y)
        std::fill_n(gradient.scanLine(y), gradient.width(), uchar(120 + y));
    for (QImage picture : {plain, gradient}) {
        const QImage before = picture;
        EXPECT_FALSE(PictureCleanUp::flattenTexturedGround(picture));
        EXPECT_EQ(picture, before);
    }

    QImage grain = RenderedText::textured(QSize(300, 120), Texture::grain).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_TRUE(PictureCleanUp::flattenTexturedGround(grain));
    int white = 0;
    for (int y = 0; y < grain.height(); ++y)
        for (int x = 0; x < grain.width(); ++x)
            white += grain.constScanLine(y)[x] == 255;
    EXPECT_GT(white, grain.width() * grain.height() * 9 / 10);
}

// The layout pass takes the edge of a band of gradient for a line of text,
// as wide as the picture; a line holds ink to read only where a letter's
// stroke steps across a row, however faint or small the letters.
TEST(TesseractTextRecognizer, TellsALineOfLettersFromTheEdgeOfABandOrAGradient)
{
    QImage band(600, 60, QImage::Format_Grayscale8);
    band.fill(255);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < band.width(); ++x)
            band.scanLine(y)[x] = uchar(40 + x * 120 / band.width());
    QImage across(600, 30, QImage::Format_Grayscale8);
    for (int y = 0; y < across.height(); ++y)
        for (int x = 0; x < across.width(); ++x)
            across.scanLine(y)[x] = uchar(x * 255 / across.width());
    const auto gray = [](const QImage& picture) { return picture.convertToFormat(QImage::Format_Grayscale8); };
    QList<QRect> ink;
    const QImage small = gray(render(QSize(300, 30), {{QStringLiteral("Step 1 of 3"), 9, 4, 20}}, &ink));
    const QRect smallLine = ink.value(0);
    const QImage faint = gray(render(QSize(300, 30), {{QStringLiteral("Last saved"), 14, 4, 22}}, &ink,
                                     QColor(200, 200, 200)));
    const QRect faintLine = ink.value(0);
    const QImage light = gray(render(QSize(300, 30), {{QStringLiteral("Subscribe"), 14, 4, 22}}, &ink, Qt::white,
                                     QColor(30, 120, 60)));
    const QRect lightLine = ink.value(0);
    // Faint letters enlarged smoothly (a capture zoomed in): no pixel steps
    // far from the next one, each stroke's edge from the one two along.
    const QImage soft = faint.scaled(faint.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRect softLine(faintLine.topLeft() * 3, faintLine.size() * 3);
    // A ground dithered pixel by pixel, as a picture with few colours draws
    // a shade: every pixel steps from the next, none from the one two along.
    QImage dithered(600, 30, QImage::Format_Grayscale8);
    for (int y = 0; y < dithered.height(); ++y)
        for (int x = 0; x < dithered.width(); ++x)
            dithered.scanLine(y)[x] = uchar((x + y) % 2 ? 120 : 160);
    struct Case {
        const char* what;
        QImage picture;
        QRect box;
        bool ink;
    };
    const Case cases[] = {
        {"small letters", small, smallLine, true},
        {"faint letters", faint, faintLine, true},
        {"light letters on a dark button", light, lightLine, true},
        {"a band's edge", band, QRect(0, 24, 600, 12), false},
        {"inside a band of gradient", band, QRect(0, 0, 600, 30), false},
        {"a gradient across", across, across.rect(), false},
        {"faint letters enlarged smoothly", soft, softLine, true},
        {"a dithered ground", dithered, dithered.rect(), false},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.box.isEmpty()) << c.what;
        EXPECT_EQ(PictureShades::holdsInk(c.picture, c.box), c.ink) << c.what;
    }
}

// A word the English model read unsurely sends its line to the other models
// only where it may be an accented word read without its accents: plain
// English words read a little less surely at small sizes, addresses, numbers
// and dates are read no better by them, and re-reading them made every page
// of English twice as slow; nor are a listing's file modes, which sent every
// row of a long listing to the Latin-script model.
TEST(TesseractTextRecognizer, DoubtsOnlyWordsThatMayBeAccentedWordsMisread)
{
    struct Case {
        const char* word;
        bool inWordList;
        bool doubtful;
    };
    const Case cases[] = {
        {"Questions", true, false},                      // English, in the word list
        {"morning.", true, false},                       // trailing punctuation is no part of the word
        {"https://example.com/reports/q3", false, false},
        {"accounts@example.com", false, false},
        {"2026-01-15", false, false},
        {"42%", false, false},
        {"...", false, false},
        {"GriiBe", false, true},                         // Grüße without its accents
        {"Munchen:", false, true},
        {"przyszias", false, true},
        {"comi\xc3\xa9", false, true},                   // comió with the wrong accent
        {"c\xc3\xa9", true, true},                       // an accent in a word of the list still doubts
        {"l'\xc3\xa9t\xc3\xa9", false, true},            // inner apostrophes belong to the word
        {"re-read", false, true},
        {"x-ray", false, true},                          // a part of one letter, but a vowel
        {"-rw-r--r--", false, false},                    // a listing's file modes: no vowel in any part
        {"drwxr-xr-x", false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineReading::mayBeMisreadAccents(QString::fromUtf8(c.word), c.inWordList), c.doubtful)
            << c.word;
}

// A process that may run on two processors (taskset, a container) reads
// with two engines, however many the machine has. Loading ahead loads only
// the first model's first engine, all a plain page needs (the others cost a
// start seconds of processor time and tens of megabytes that most users
// never use); a recognition loads the rest it needs, and no more than one
// per processor. A further model's second engine loads only when two
// threads read lines of another language at once.
TEST(TesseractTextRecognizer, LoadsAheadOneEngineAndTheRestWhenARecognitionNeedsThem)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "needs two processors";
    ConfinedProcessors two(2);
    ASSERT_TRUE(two.confined());
    EXPECT_EQ(FreeProcessors::usable(), 2);

    // Both free, whatever else the machine runs.
    FixedFreeProcessors allFree;
    TesseractTextRecognizer::Settings settings;
    settings.processors = &allFree;
    TesseractTextRecognizer recognizer(settings);
    const RecognizerLog log;
    EXPECT_EQ(log.engines(3), QList<int>({0, 0, 0}));
    ASSERT_TRUE(RecognizerLog::loadAhead(recognizer));
    EXPECT_EQ(log.engines(3), QList<int>({1, 0, 0}));

    const QStringList sentences = threeLanguages();
    const TextRecognitionResult result = recognizer.recognize(threeLanguagesPage());
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(textsOf(result), sentences);
    EXPECT_EQ(log.threads(), 2);
    const QList<int> after = log.engines(3);
    EXPECT_TRUE(after.value(0) == 1 || after.value(0) == 2) << after.value(0) << " engines of the first model";
    for (qsizetype model = 1; model < after.size(); ++model)
        EXPECT_TRUE(after[model] == 1 || after[model] == 2) << "model " << model << ": " << after[model] << " engines";
}

// Where the machine's other work leaves one processor free, a recognition
// reads on one thread, with one engine of each model, however many
// processors the process may use: threads past the free processors only
// waited their turn, and each cost the load of its engines. It reads the
// same text as with every processor free.
TEST(TesseractTextRecognizer, ReadsOnOneThreadWhereOtherWorkLeavesOneProcessorFree)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "needs two processors";
    ConfinedProcessors four(4);
    ASSERT_TRUE(four.confined());
    const QStringList sentences = threeLanguages();
    // Light text on a dark ground: the clean-up reads it too, beside the
    // plain reading, on engines of their own where processors are free.
    QImage page = threeLanguagesPage();
    page.invertPixels();

    const struct {
        const char* free;
        int count;
        int mostFirstModelEngines;
    } cases[] = {
        {"one processor free", 1, 1},
        {"every processor free", 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        FixedFreeProcessors free(c.count);
        TesseractTextRecognizer::Settings settings;
        settings.processors = &free;
        TesseractTextRecognizer recognizer(settings);
        const RecognizerLog log;
        const TextRecognitionResult result = recognizer.recognize(page);
        ASSERT_TRUE(result.succeeded());
        EXPECT_EQ(textsOf(result), sentences);
        const QList<int> loaded = log.engines(3);
        EXPECT_GE(loaded.value(0), 1);
        EXPECT_LE(loaded.value(0), c.mostFirstModelEngines);
        if (c.count == 1) {
            for (qsizetype model = 1; model < loaded.size(); ++model)
                EXPECT_LE(loaded[model], 1) << "model " << model;
        }
    }
}

// A terminal's long listing: columns of permissions, owners, sizes, dates
// and names on one dark ground. Each row is what a user copies and means
// ("-rw-r--r-- 1 root root 636 May 2 notes.txt"); read column by column, the
// rows came back as lists of single fields and the narrow permission column
// was misread. In each monospace family a Debian desktop draws terminals in:
// the shapes and widths differ, and so do the gaps the layout pass sees
// between the columns.
TEST(TesseractTextRecognizer, ReadsATerminalListingRowByRow)
{
    const QStringList names = {QStringLiteral("CHANGELOG.md"), QStringLiteral("config.toml"),
                               QStringLiteral("assets"),       QStringLiteral("run-tests.sh"),
                               QStringLiteral("server.log"),   QStringLiteral("main.go"),
                               QStringLiteral("notes-2026.txt"), QStringLiteral("kite.service")};
    const QStringList modes = {QStringLiteral("-rw-r--r--"), QStringLiteral("-rw-r--r--"), QStringLiteral("drwxr-xr-x"),
                               QStringLiteral("-rwxr-xr-x"), QStringLiteral("-rw-r--r--"), QStringLiteral("-rw-r--r--"),
                               QStringLiteral("-rw-r--r--"), QStringLiteral("-rw-r--r--")};
    const QStringList sizes = {QStringLiteral("636"), QStringLiteral("80"),  QStringLiteral("4096"),
                               QStringLiteral("636"), QStringLiteral("530"), QStringLiteral("371"),
                               QStringLiteral("742"), QStringLiteral("636")};
    QStringList rows;
    for (qsizetype i = 0; i < names.size(); ++i)
        rows << QStringLiteral("%1 1 root root %2 May  2 14:05 %3").arg(modes[i], sizes[i].rightJustified(4), names[i]);
    // A listing as `ls -l` prints it, its command and total above it.
    const QStringList listing = {
        QStringLiteral("$ ls -l"),
        QStringLiteral("total 28"),
        QStringLiteral("-rw-r--r-- 1 kim kim  2114 Oct 16 14:02 CHANGELOG.md"),
        QStringLiteral("-rwxr-xr-x 1 kim kim   861 Oct 16 09:47 run-tests"),
        QStringLiteral("drwxr-xr-x 2 kim kim  4096 Nov  2 18:30 assets"),
        QStringLiteral("-rw-r--r-- 1 kim kim 36880 Dec  1 08:15 budget.ods"),
        QStringLiteral("-rw-r--r-- 1 kim kim   530 Oct 12 21:04 notes.txt"),
        QStringLiteral("lrwxrwxrwx 1 kim kim    11 Oct 12 21:04 latest -> budget.ods"),
    };

    // Each look: the rows, their family, the text's size and the rows' step
    // in pixels, the ground and the ink. Where the engine alone reads the
    // listing column by column, the pieces of a row it read surely
    // ("budget. ods") are held by the row read whole ("budget.ods"), which
    // takes their place with the mode the engine alone could not read.
    const struct {
        const QStringList* rows;
        const char* family;
        int size, step;
        QColor ground, ink;
    } looks[] = {
        {&rows, "DejaVu Sans Mono", 14, 17, QColor(46, 52, 54), QColor(238, 238, 236)},
        {&rows, "Liberation Mono", 14, 17, QColor(46, 52, 54), QColor(238, 238, 236)},
        {&rows, "Nimbus Mono PS", 14, 17, QColor(46, 52, 54), QColor(238, 238, 236)},
        {&listing, "DejaVu Sans Mono", 15, 25, QColor(30, 30, 30), QColor(220, 220, 220)},
    };
    TesseractTextRecognizer recognizer;
    for (const auto& look : looks) {
        SCOPED_TRACE(look.family);
        SCOPED_TRACE(look.size);
        QImage image(640, 24 + look.step * int(look.rows->size()), QImage::Format_RGB32);
        image.fill(look.ground);
        QPainter painter(&image);
        painter.setFont(TestFonts::named(QString::fromLatin1(look.family), look.size));
        painter.setPen(look.ink);
        for (qsizetype r = 0; r < look.rows->size(); ++r)
            painter.drawText(8, 20 + look.step * int(r), (*look.rows)[r]);
        painter.end();

        const TextRecognitionResult result = recognizer.recognize(image);
        ASSERT_TRUE(result.succeeded()) << result.error.toStdString();
        const QStringList read = textsOf(result);
        qsizetype previous = -1;
        for (const QString& row : *look.rows) {
            const QString words = row.simplified();
            int best = 0;
            qsizetype at = -1;
            for (qsizetype i = 0; i < read.size(); ++i)
                if (const int right = TextPages::wordsFound({words}, read[i]).right; right > best) {
                    best = right;
                    at = i;
                }
            // Every field of the row on one line; one at most misread. The
            // rows in their order, as a user pastes them.
            EXPECT_GE(best, int(words.split(u' ').size()) - 1) << words.toStdString() << " read as:\n"
                                                                << read.join(u'\n').toStdString();
            EXPECT_GT(at, previous) << words.toStdString() << " read out of its order:\n"
                                    << read.join(u'\n').toStdString();
            previous = std::max(previous, at);
        }
    }
}

// A month's calendar in a terminal, a keyboard legend: single characters
// two spaces apart are words of their own, and a user copying them gets
// them apart ("2  3  4" read as "23 4" is another number), at 1x and 2x,
// light on dark and dark on light.
TEST(TesseractTextRecognizer, ReadsSingleCharactersStandingApartAsWordsOfTheirOwn)
{
    // Each table at the scales it is read at: lower-case letters alone at
    // 1x are too small for the engine's layout to find them as a line, and
    // at 2x it reads the legend's "W E" as "W eE".
    const struct {
        QStringList rows;
        QList<int> scales;
    } tables[] = {
        {{QStringLiteral(" 1  2  3  4  5  6  7"), QStringLiteral(" 8  9 10 11 12 13 14"),
          QStringLiteral("15 16 17 18 19 20 21")},
         {1, 2}},
        {{QStringLiteral("    1  2  3  4  5  6"), QStringLiteral(" 7  8  9 10 11 12 13")}, {1, 2}},
        {{QStringLiteral("1  2  3  +  4  5  6")}, {1, 2}},
        {{QStringLiteral("Q  W  E  R  T")}, {1}},
        {{QStringLiteral("a  b  c  d  e  f  g")}, {2}},
    };
    const struct {
        const char* name;
        QColor ground, ink;
    } looks[] = {{"light on dark", QColor(46, 52, 54), QColor(238, 238, 236)},
                 {"dark on light", Qt::white, QColor(34, 34, 34)}};
    TesseractTextRecognizer recognizer;
    for (const auto& table : tables)
        for (const auto& look : looks)
            for (const int scale : table.scales) {
                const QStringList& rows = table.rows;
                const int size = 14 * scale, step = 17 * scale;
                QImage image(24 * scale + QFontMetrics(TestFonts::named(QStringLiteral("DejaVu Sans Mono"), size))
                                              .horizontalAdvance(rows.front()) + 16 * scale,
                             (24 + 17 * int(rows.size())) * scale, QImage::Format_RGB32);
                image.fill(look.ground);
                QPainter painter(&image);
                painter.setFont(TestFonts::named(QStringLiteral("DejaVu Sans Mono"), size));
                painter.setPen(look.ink);
                for (qsizetype r = 0; r < rows.size(); ++r)
                    painter.drawText(12 * scale, 20 * scale + step * int(r), rows[r]);
                painter.end();
                const TextRecognitionResult result = recognizer.recognize(image);
                ASSERT_TRUE(result.succeeded()) << result.error.toStdString();
                const QStringList read = textsOf(result);
                QStringList expected;
                for (const QString& row : rows)
                    expected << row.simplified();
                EXPECT_EQ(read.join(u'\n').toStdString(), expected.join(u'\n').toStdString())
                    << look.name << " at " << scale << "x";
            }
}

// A text card beside a strip of noisy wallpaper at the capture's edge: each
// line reads what the card shows, no stray letter from the noise ("Contact:
// support@example.com i"), and its box ends where its ink ends, not at the
// capture's edge. A line of its own read in the noise is not held here.
TEST(TesseractTextRecognizer, EndsALineAndItsBoxWhereItsInkEndsBesideANoisyEdge)
{
    const QList<QList<RenderedText::Line>> cards = {
        {{QStringLiteral("Opening hours: 9 to 5, Monday to Friday"), 16, 14, 30},
         {QStringLiteral("Contact: support@example.com"), 16, 14, 62}},
        {{QStringLiteral("Contact: support@example.com"), 16, 14, 30}},
    };
    const struct {
        const char* name;
        Texture texture;
        Qt::Edge edge;
        int width;
    } cases[] = {
        {"grain at the right, 20 px", Texture::grain, Qt::RightEdge, 20},
        {"tiles at the right, 20 px", Texture::tiles, Qt::RightEdge, 20},
        {"clouds at the right, 40 px", Texture::clouds, Qt::RightEdge, 40},
        {"grain at the right, 8 px", Texture::grain, Qt::RightEdge, 8},
        {"tiles at the left, 20 px", Texture::tiles, Qt::LeftEdge, 20},
        {"grain at the bottom, 20 px", Texture::grain, Qt::BottomEdge, 20},
    };
    TesseractTextRecognizer recognizer;
    for (const QList<RenderedText::Line>& lines : cards) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // The card ends a few pixels after its longest line.
            QList<QRect> ink;
            const int height = 22 + 32 * int(lines.size());
            render(QSize(600, height), lines, &ink);
            int longest = 0;
            for (const QRect& line : std::as_const(ink))
                longest = std::max(longest, line.right());
            const QSize card(longest + 8, height);
            const QImage text = render(card, lines);
            const bool across = c.edge == Qt::BottomEdge;
            QImage image(card + (across ? QSize(0, c.width) : QSize(c.width, 0)), QImage::Format_RGB32);
            const QRect noise = c.edge == Qt::RightEdge ? QRect(card.width(), 0, c.width, card.height())
                : c.edge == Qt::LeftEdge                ? QRect(0, 0, c.width, card.height())
                                                        : QRect(0, card.height(), card.width(), c.width);
            const QPoint cardAt = c.edge == Qt::LeftEdge ? QPoint(c.width, 0) : QPoint(0, 0);
            QPainter painter(&image);
            painter.drawImage(cardAt, text);
            painter.drawImage(noise.topLeft(), RenderedText::textured(noise.size(), c.texture, 7));
            painter.end();

            const TextRecognitionResult result = recognizer.recognize(image);
            ASSERT_TRUE(result.succeeded()) << result.error.toStdString();
            const QStringList read = textsOf(result);
            for (qsizetype i = 0; i < lines.size(); ++i) {
                // The line read where the drawn one starts.
                const QString first = lines[i].text.section(u' ', 0, 0);
                qsizetype at = -1;
                for (qsizetype r = 0; r < read.size() && at < 0; ++r)
                    at = read[r].split(u' ').contains(first) ? r : -1;
                ASSERT_GE(at, 0) << lines[i].text.toStdString() << " in " << read.join(u'|').toStdString();
                EXPECT_EQ(read[at].toStdString(), lines[i].text.toStdString());
                const QRectF box = toPixels(result.lines[at].boundingBox, image.size());
                const QRect drawn = ink[i].translated(cardAt);
                EXPECT_LE(std::abs(box.left() - drawn.left()), 4) << read[at].toStdString();
                EXPECT_LE(std::abs(box.right() - drawn.right()), 4) << read[at].toStdString();
                // Down the card, the box holds the line's ink (the engine gives
                // a card of one line a box as high as the card).
                EXPECT_LE(box.top(), drawn.top() + 2) << read[at].toStdString();
                EXPECT_GE(box.bottom(), drawn.bottom() - 2) << read[at].toStdString();
                if (c.edge == Qt::BottomEdge) {
                    EXPECT_LE(box.bottom(), drawn.bottom() + 4) << read[at].toStdString();
                }
            }
        }
    }
}

// A spreadsheet's grid of 10 px text: the layout pass takes the ruled grid
// for a picture and finds no line in it, nor does the tesseract program. Its
// rules are painted out, and where no layout finds a line the picture is
// read as one block, enlarged to the height the engine reads best. The grid
// is drawn in DejaVu Sans, the desktop's own sans; in Liberation Sans at 10 px
// the decimal points are too faint for the engine (ours and the program both
// read "1.20" as "120"), which this test does not cover.
TEST(TesseractTextRecognizer, ReadsASmallRuledGrid)
{
    const QList<QStringList> rows = {{QStringLiteral("Item"), QStringLiteral("Price"), QStringLiteral("Stock")},
                                     {QStringLiteral("Apples"), QStringLiteral("1.20"), QStringLiteral("340")},
                                     {QStringLiteral("Pears"), QStringLiteral("0.95"), QStringLiteral("128")},
                                     {QStringLiteral("Plums"), QStringLiteral("2.10"), QStringLiteral("77")},
                                     {QStringLiteral("Sum"), QStringLiteral("4.25"), QStringLiteral("545")}};
    const int cell = 17, columns[] = {12, 72, 120, 168};
    QImage image(200, 24 + cell * int(rows.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QColor(192, 192, 192));
    for (qsizetype r = 0; r <= rows.size(); ++r)
        painter.drawLine(columns[0], 12 + cell * int(r), columns[3], 12 + cell * int(r));
    for (const int x : columns)
        painter.drawLine(x, 12, x, 12 + cell * int(rows.size()));
    const QFont font = TestFonts::named(QStringLiteral("DejaVu Sans"), 10);
    painter.setFont(font);
    painter.setPen(Qt::black);
    QStringList lines;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows[r].size(); ++c)
            painter.drawText(columns[c] + 5, 12 + cell * int(r) + 12, rows[r][c]);
        lines << rows[r].join(u' ');
    }
    painter.end();

    // The rules go, every pixel of the text stays as it was.
    const QImage before = image.convertToFormat(QImage::Format_Grayscale8);
    QImage gray = before;
    ASSERT_TRUE(PictureCleanUp::removeRules(gray));
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x) {
            const bool onRule = ((y - 12) % cell == 0 && x >= columns[0] && x <= columns[3])
                || std::find(std::begin(columns), std::end(columns), x) != std::end(columns);
            ASSERT_EQ(gray.constScanLine(y)[x], onRule ? 255 : before.constScanLine(y)[x]) << x << "," << y;
        }

    TesseractTextRecognizer recognizer;
    const TextRecognitionResult result = recognizer.recognize(image);
    ASSERT_TRUE(result.succeeded()) << result.error.toStdString();
    const QStringList read = textsOf(result);
    const TextPages::Tally tally = TextPages::wordsFound(lines, read.join(u'\n'));
    EXPECT_GE(tally.right * 3, tally.drawn * 2) << read.join(u'\n').toStdString();
}

// The words the plain reading read surely are those every other reading
// must keep: from `sureWordConfidence` on, and words, not marks.
TEST(TesseractTextRecognizer, TakesForSureTheWordsReadSurelyEnoughAndNoMarks)
{
    constexpr double sure = ReadingParameters::sureWordConfidence;
    const struct {
        const char* word;
        double confidence;
        bool expected;
    } cases[] = {
        {"Pay", sure, true},         {"Pay", sure - 0.01, false}, {"10", sure, true},
        {"(1)", sure + 5, true},     {"|", 99, false},            {"\xe2\x80\x94", 99, false},
        {"\xc3\xa9t\xc3\xa9", sure, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadingMerge::isSureWord(QString::fromUtf8(c.word), c.confidence), c.expected)
            << c.word << " at " << c.confidence;
}

// How the clean-up's reading is laid over the engine's plain reading of a
// capture: it adds what the plain reading missed and takes a plain line's
// place only where it read that same line better, so nothing read surely is
// lost and no line comes twice.
TEST(TesseractTextRecognizer, LaysTheCleanedUpReadingOverThePlainOneWithoutLosingWhatWasReadSurely)
{
    const QSize size(1000, 400);
    // A line at (x, y) in pixels, y down, `width` by 20.
    const auto at = [&](const char* text, int x, int y, int width, double confidence) {
        return RecognizedLine{QString::fromUtf8(text),
                              QRectF(double(x) / size.width(), double(size.height() - y - 20) / size.height(),
                                     double(width) / size.width(), 20.0 / size.height()),
                              confidence};
    };
    const auto plain = [&](const char* text, int x, int y, int width, double confidence, const char* sure) {
        const QString words = QString::fromUtf8(sure);
        return ReadingMerge::PlainLine{at(text, x, y, width, confidence), words.split(u' ', Qt::SkipEmptyParts), {}};
    };
    // A plain line the engine took three lines for, at (x, y), `width` by 60.
    const auto threeHigh = [&](const char* text, int x, int y, int width, double confidence, const char* sure) {
        ReadingMerge::PlainLine line = plain(text, x, y, width, confidence, sure);
        line.line.boundingBox = QRectF(double(x) / size.width(), double(size.height() - y - 60) / size.height(),
                                       double(width) / size.width(), 60.0 / size.height());
        return line;
    };
    struct Case {
        const char* name;
        QList<ReadingMerge::PlainLine> plain;
        QList<RecognizedLine> cleaned;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"a surer reading of the same line takes its place",
         {plain("Welcome hack", 20, 10, 300, 80, "Welcome")},
         {at("Welcome back", 18, 10, 304, 93)},
         {QStringLiteral("Welcome back")}},
        {"a less sure one does not",
         {plain("Welcome back", 20, 10, 300, 90, "Welcome back")},
         {at("Welcome hack", 20, 10, 300, 85)},
         {QStringLiteral("Welcome back")}},
        {"nor a surer one that lost a word read surely",
         {plain("Three reports waiting", 20, 10, 300, 85, "Three reports")},
         {at("Thee reports waiting", 20, 10, 300, 95)},
         {QStringLiteral("Three reports waiting")}},
        {"one that read further along the line does",
         {plain("Sign in with your", 20, 10, 200, 95, "Sign in with your")},
         {at("Sign in with your work account", 0, 10, 330, 88)},
         {QStringLiteral("Sign in with your work account")}},
        {"one that put accents on words read surely does",
         {plain("Bucher und Hefte", 20, 10, 300, 88, "Bucher und Hefte")},
         {at("B\xc3\xbc" "cher und Hefte", 20, 10, 300, 91)},
         {QString::fromUtf8("B\xc3\xbc" "cher und Hefte")}},
        {"one over two plain lines takes neither's place",
         {plain("Welcome back", 20, 10, 300, 95, "Welcome back"), plain("Three reports", 20, 40, 300, 94, "Three reports")},
         {at("po", 20, 20, 300, 99)},
         {QStringLiteral("Welcome back"), QStringLiteral("Three reports")}},
        {"two over one plain line take its place neither",
         {plain("Order history and saved addresses", 20, 10, 600, 70, "Order")},
         {at("Order history", 20, 10, 250, 96), at("and saved addresses", 300, 10, 320, 96)},
         {QStringLiteral("Order history and saved addresses")}},
        {"where the clean-up read one of them twice, once in part, the whole reading stands for both",
         {threeHigh("Il fait be ty a la", 20, 100, 400, 62, "Il")},
         {at("Il fait tres beau cet ete", 20, 110, 390, 96), at("Il fait tres be", 20, 112, 250, 90),
          at("Manana vamos a la playa", 20, 135, 380, 95)},
         {QStringLiteral("Il fait tres beau cet ete"), QStringLiteral("Manana vamos a la playa")}},
        {"lines one below the other over a plain line read as one take its place together",
         {threeHigh("Sales rose ty i Bach tam", 20, 100, 400, 62, "Sales"),
          plain("Welcome back", 20, 10, 300, 95, "Welcome back")},
         {at("Sales rose by a third", 22, 100, 390, 94), at("in the spring, and", 22, 120, 300, 92),
          at("each team grew", 22, 140, 250, 95), at("Welcome back", 20, 10, 300, 95)},
         {QStringLiteral("Sales rose by a third"), QStringLiteral("in the spring, and"),
          QStringLiteral("each team grew"), QStringLiteral("Welcome back")}},
        {"and those over plain lines read over each other take the place of all of them, but a speck beside them",
         {threeHigh("Photos from the online", 20, 100, 400, 70, "Photos from"),
          plain("Pareiigian gee March 4", 20, 110, 500, 50, ""), plain("san'", 440, 120, 80, 40, "")},
         {at("Photos from the trip are online", 22, 100, 430, 95), at("Parents can download them", 22, 120, 390, 96),
          at("until March", 22, 140, 200, 97)},
         {QStringLiteral("Photos from the trip are online"), QStringLiteral("Parents can download them"),
          QStringLiteral("until March"), QStringLiteral("san'")}},
        {"but none of them where together they lost a word read surely",
         {threeHigh("Sales rose by a third in", 20, 100, 400, 62, "Sales rose third")},
         {at("Sales rose by a", 22, 100, 390, 94), at("in the spring, and", 22, 120, 300, 92),
          at("each team grew", 22, 140, 250, 95)},
         {QStringLiteral("Sales rose by a third in")}},
        {"nor where they are less sure together",
         {threeHigh("Sales rose by a third in the spring and each team grew", 20, 100, 400, 93, "Sales")},
         {at("Sales rose by a third", 22, 100, 390, 94), at("in the spring, and", 22, 120, 300, 80),
          at("each team grew", 22, 140, 250, 85)},
         {QStringLiteral("Sales rose by a third in the spring and each team grew")}},
        {"a line the plain reading missed is added once, where it stands",
         {plain("Welcome back", 20, 10, 300, 95, "Welcome back"), plain("Three reports", 20, 100, 300, 94, "Three reports")},
         {at("Delivery takes two days", 20, 55, 300, 90), at("Delivery takes two days", 24, 56, 296, 84)},
         {QStringLiteral("Welcome back"), QStringLiteral("Delivery takes two days"), QStringLiteral("Three reports")}},
        {"one that holds whole a word read surely in two parts does",
         {plain("1 ox jum ps", 240, 10, 180, 78, "jum ps")},
         {at("The quick brown fox jumps over the lazy dog", 20, 10, 630, 96)},
         {QStringLiteral("The quick brown fox jumps over the lazy dog")}},
        {"a plain line read as unsurely as grain goes where the cleaned-up reading found nothing",
         {plain("y", 250, 100, 14, ReadingParameters::grainConfidence - 10, ""),
          plain("Welcome back", 20, 10, 300, 95, "Welcome back")},
         {at("Welcome back", 20, 10, 300, 95)},
         {QStringLiteral("Welcome back")}},
        {"but not where there is no cleaned-up reading",
         {plain("y", 250, 100, 14, ReadingParameters::grainConfidence - 10, "")},
         {},
         {QStringLiteral("y")}},
        {"but not where it was read as unsurely as grain is",
         {plain("Welcome back", 20, 10, 300, 95, "Welcome back")},
         {at("ET |", 500, 200, 60, ReadingParameters::newLineConfidence - 20)},
         {QStringLiteral("Welcome back")}},
        // A word read surely is kept whole: a surer reading that holds it
        // only as part of a longer word changed it.
        {"a surer reading that holds a number read surely only inside a longer one does not",
         {plain("Pay 10 EUR now", 20, 10, 300, 85, "Pay 10 EUR now")},
         {at("Pay 100 EUR now", 20, 10, 300, 96)},
         {QStringLiteral("Pay 10 EUR now")}},
        {"nor one that holds a digit read surely only inside a number",
         {plain("Step 1 of 3", 20, 10, 300, 85, "Step 1 of 3")},
         {at("Step 12 of 3", 20, 10, 300, 96)},
         {QStringLiteral("Step 1 of 3")}},
        {"nor one that holds a word read surely only inside a longer word",
         {plain("Do not delete", 20, 10, 300, 85, "Do not delete")},
         {at("Do note delete", 20, 10, 300, 96)},
         {QStringLiteral("Do not delete")}},
        // A line cut short over a busy ground may end, or start, inside a
        // word: there the fragment belongs to the other reading's word.
        {"a plain line cut short in its last word gives way to the whole line",
         {plain("with five d", 150, 10, 120, 80, "with five d")},
         {at("Pack my box with five dozen liquor jugs", 20, 10, 560, 92)},
         {QStringLiteral("Pack my box with five dozen liquor jugs")}},
        {"and one cut short in its first word",
         {plain("zen liquor jugs", 330, 10, 200, 80, "zen liquor jugs")},
         {at("Pack my box with five dozen liquor jugs", 20, 10, 560, 92)},
         {QStringLiteral("Pack my box with five dozen liquor jugs")}},
        // The decisions at their edges.
        {"a line the plain reading missed is added read exactly as surely as a new line must be",
         {plain("Welcome back", 20, 10, 300, 95, "Welcome back")},
         {at("Three reports", 20, 100, 300, ReadingParameters::newLineConfidence)},
         {QStringLiteral("Welcome back"), QStringLiteral("Three reports")}},
        {"but not a hair less surely",
         {plain("Welcome back", 20, 10, 300, 95, "Welcome back")},
         {at("Three reports", 20, 100, 300, ReadingParameters::newLineConfidence - 0.01)},
         {QStringLiteral("Welcome back")}},
        {"a reading exactly as sure as the plain one leaves it in place",
         {plain("Welcome hack", 20, 10, 300, 88, "Welcome")},
         {at("Welcome back", 20, 10, 300, 88)},
         {QStringLiteral("Welcome hack")}},
        {"a longer, less sure reading takes its place read exactly as surely as a new line must be",
         {plain("Sign in with your", 20, 10, 200, 95, "Sign in with your")},
         {at("Sign in with your work account", 0, 10, 330, ReadingParameters::newLineConfidence)},
         {QStringLiteral("Sign in with your work account")}},
        {"but not a hair less surely",
         {plain("Sign in with your", 20, 10, 200, 95, "Sign in with your")},
         {at("Sign in with your work account", 0, 10, 330, ReadingParameters::newLineConfidence - 0.01)},
         {QStringLiteral("Sign in with your")}},
        // One rule for every place: a reading takes a plain line's place
        // where it runs along four fifths of its length (the figures are
        // written out, so that a moved threshold fails here).
        {"a surer reading that runs along exactly as much of the line as it must takes its place",
         {plain("Welcome hack", 20, 10, 300, 80, "Welcome")},
         {at("Welcome back", 20, 10, 240, 93)},
         {QStringLiteral("Welcome back")}},
        {"but not one a pixel shorter",
         {plain("Welcome hack", 20, 10, 300, 80, "Welcome")},
         {at("Welcome back", 20, 10, 239, 93)},
         {QStringLiteral("Welcome hack")}},
        {"and the same rule for a plain line read as several",
         {threeHigh("Sales rose ty i Bach tam", 20, 100, 400, 62, "Sales")},
         {at("Sales rose by a third", 20, 100, 319, 94),
          at("in the spring, and", 22, 120, 300, 92), at("each team grew", 22, 140, 250, 95)},
         {QStringLiteral("Sales rose ty i Bach tam")}},
        // One test of "the same line" for every place: sharing half the
        // height of the lower line.
        {"a line sharing half its height with a plain line is that line, and does not come beside it",
         {plain("Welcome hack", 20, 10, 300, 80, "Welcome")},
         {at("Three reports", 20, 20, 300, 93)},
         {QStringLiteral("Welcome hack")}},
        {"one sharing a pixel row less is a line of its own",
         {plain("Welcome hack", 20, 10, 300, 80, "Welcome")},
         {at("Three reports", 20, 21, 300, 93)},
         {QStringLiteral("Welcome hack"), QStringLiteral("Three reports")}},
        {"a plain line read exactly as surely as grain is stays where the cleaned-up reading found nothing",
         {plain("y", 250, 100, 14, ReadingParameters::grainConfidence, ""),
          plain("Welcome back", 20, 10, 300, 95, "Welcome back")},
         {at("Welcome back", 20, 10, 300, 95)},
         {QStringLiteral("y"), QStringLiteral("Welcome back")}},
        {"and one read less surely stays where it holds a word read surely",
         {plain("Total 10", 250, 100, 80, ReadingParameters::grainConfidence - 10, "10"),
          plain("Welcome back", 20, 10, 300, 95, "Welcome back")},
         {at("Welcome back", 20, 10, 300, 95)},
         {QStringLiteral("Total 10"), QStringLiteral("Welcome back")}},
        // Over a card on a pattern the engine's boxes take in the pattern
        // about the lines, and a box of grain runs into the line below.
        {"grain whose box runs into a line a surer plain line stands on is not that line",
         {threeHigh("Welcome hack", 20, 90, 300, 80, "Welcome"),
          threeHigh("a. . ||", 0, 105, 400, ReadingParameters::grainConfidence - 6, "")},
         {at("Welcome back", 20, 100, 300, 93)},
         {QStringLiteral("Welcome back")}},
        {"but a line with a word read surely is",
         {threeHigh("Welcome hack", 20, 90, 300, 80, "Welcome"),
          threeHigh("a. . || Total", 0, 105, 400, ReadingParameters::grainConfidence - 6, "Total")},
         {at("Welcome back", 20, 100, 300, 93)},
         {QStringLiteral("Welcome hack"), QStringLiteral("a. . || Total")}},
        // Over the same span a longer word is another word, at the line's
        // ends too: only a plain line that stops short of the other reading
        // (above) lacks the rest of its end word.
        {"a surer reading over the same span does not lengthen the number that ends the line",
         {plain("Total 10", 20, 10, 120, 85, "Total 10")},
         {at("Total 100", 20, 10, 120, 96)},
         {QStringLiteral("Total 10")}},
        {"nor the one that starts it",
         {plain("1 item left", 20, 10, 150, 85, "1 item left")},
         {at("21 item left", 20, 10, 150, 96)},
         {QStringLiteral("1 item left")}},
    };
    for (const Case& c : cases) {
        const QList<RecognizedLine> lines = ReadingMerge::overPlainReading(c.plain, c.cleaned, size);
        QStringList texts;
        for (const RecognizedLine& line : lines)
            texts << line.text;
        EXPECT_EQ(texts, c.expected) << c.name << ": " << texts.join(u'|').toStdString();
    }
}

namespace {

// The words of a line read at `confidences`, one a word, from `x` on: each
// 12 pixels a letter, 10 between words.
QList<LineReading::Word> wordsAt(const char* text, std::initializer_list<double> confidences, int x = 20)
{
    QList<LineReading::Word> words;
    const QStringList texts = QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
    auto confidence = confidences.begin();
    for (const QString& word : texts) {
        const int width = 12 * int(word.size());
        words.append({word, confidence != confidences.end() ? *confidence++ : 0, true, x, x + width});
        x += width + 10;
    }
    return words;
}

// Another reading of the words of `plain`, as many of them (`text`), each
// over the same span, read at `confidence`.
QList<LineReading::Word> overTheSameSpan(const QList<LineReading::Word>& plain, const char* text, double confidence)
{
    QList<LineReading::Word> words = plain;
    const QStringList texts = QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        words[i].text = texts.value(i);
        words[i].confidence = confidence;
    }
    return words;
}

ReadingMerge::PlainLine plainWords(const QList<LineReading::Word>& words)
{
    ReadingMerge::PlainLine line;
    QStringList texts;
    for (const LineReading::Word& word : words) {
        texts << word.text;
        if (ReadingMerge::isSureWord(word.text, word.confidence))
            line.sureWords << word.text;
    }
    line.line.text = texts.join(u' ');
    line.words = words;
    return line;
}

}  // namespace

// One line read twice, by the plain reading and by the clean-up's, merged
// place by place: each place keeps the words the engine read surer there,
// whole words only, and never loses a word the plain reading read surely.
TEST(TesseractTextRecognizer, MergesTwoReadingsOfALineWordByWordKeepingTheSurerAtEachPlace)
{
    constexpr double newLine = ReadingParameters::newLineConfidence, grain = ReadingParameters::grainConfidence;
    const QList<LineReading::Word> total = wordsAt("Total 10", {95, 93}), due = wordsAt("Amount due 5", {95, 95, 91}),
                                   left = wordsAt("1 item left", {92, 95, 95}), step = wordsAt("Step 1 of 3", {95, 95, 95, 92});
    const struct {
        const char* name;
        QList<LineReading::Word> plain, other;
        const char* expected;
    } cases[] = {
        {"each place keeps the surer reading, so the line is neither one nor the other",
         wordsAt("Welcome hack to the shop", {95, 60, 96, 96, 93}), wordsAt("Welcome back to the shcp", {95, 93, 96, 96, 50}),
         "Welcome back to the shop"},
        {"a word read surely stays, however surely the other read another",
         wordsAt("Three reports waiting", {91, 95, 60}), wordsAt("Thee reports waiting", {97, 96, 94}),
         "Three reports waiting"},
        {"a number read surely is not changed for a longer one", wordsAt("Pay 10 EUR now", {95, 92, 95, 95}),
         wordsAt("Pay 100 EUR now", {97, 97, 97, 97}), "Pay 10 EUR now"},
        {"nor a digit for a number", wordsAt("Step 1 of 3", {95, 91, 95, 95}), wordsAt("Step 12 of 3", {97, 97, 97, 97}),
         "Step 1 of 3"},
        {"nor a word for a longer word", wordsAt("Do not delete", {95, 93, 95}), wordsAt("Do note delete", {97, 97, 97}),
         "Do not delete"},
        {"where both read as surely, the plain reading stays", wordsAt("Welcome hack", {88, 88}),
         wordsAt("Welcome back", {88, 88}), "Welcome hack"},
        {"words further along the line are added where each is sure enough for a new line",
         wordsAt("Sign in with your", {95, 95, 95, 95}), wordsAt("Sign in with your work account", {95, 95, 95, 95, 88, 90}),
         "Sign in with your work account"},
        {"but not grain", wordsAt("Sign in with your", {95, 95, 95, 95}),
         wordsAt("Sign in with your ET", {95, 95, 95, 95, ReadingParameters::newLineConfidence - 1}),
         "Sign in with your"},
        {"a word read surely in two parts gives way to the same word whole", wordsAt("fox jum ps over", {80, 92, 91, 80}),
         wordsAt("fox jumps over", {96, 96, 96}), "fox jumps over"},
        {"the same word with its accents, which the first model has no letters for, is taken",
         wordsAt("Bucher und Hefte", {93, 95, 95}), wordsAt("B\xc3\xbc" "cher und Hefte", {85, 90, 90}),
         "B\xc3\xbc" "cher und Hefte"},
        {"a line stopped short inside its last word gives way to the whole word", wordsAt("with five d", {95, 95, 92}),
         wordsAt("with five dozen", {96, 96, 96}), "with five dozen"},
        {"two columns read as one line: the second's first word cut off gives way to the whole word",
         wordsAt("Open first", {96, 96}) + wordsAt("ake install", {97, 96}, 332),
         wordsAt("Open first", {96, 96}) + wordsAt("make install", {96, 96}, 320), "Open first make install"},
        {"and one stopped short inside its first word, however surer of the part it read",
         wordsAt("tal value", {96, 96}, 44), wordsAt("total value", {85, 96}), "total value"},
        // Where both read the line's end word over the same span, the plain
        // reading did not cut it off: a longer word there is another word.
        {"over the same span the last number stays", total, overTheSameSpan(total, "Total 100", 97), "Total 10"},
        {"as does a single digit", due, overTheSameSpan(due, "Amount due 500", 97), "Amount due 5"},
        {"and the first", left, overTheSameSpan(left, "21 item left", 97), "1 item left"},
        {"and a last digit inside a line of digits", step, overTheSameSpan(step, "Step 1 of 38", 97), "Step 1 of 3"},
        // The figures at their edges.
        {"a word further along the line is added read exactly as surely as a new line must be",
         wordsAt("Sign in with your", {95, 95, 95, 95}), wordsAt("Sign in with your work", {95, 95, 95, 95, newLine}),
         "Sign in with your work"},
        {"a plain word the other reading saw nothing over stays read exactly as surely as grain is",
         wordsAt("Welcome back to", {95, 95, grain}), wordsAt("Welcome back", {95, 95}), "Welcome back to"},
        {"but not a hair less surely", wordsAt("Welcome back to", {95, 95, grain - 0.01}), wordsAt("Welcome back", {95, 95}),
         "Welcome back"},
        // Past the line's end, a mark alone is the edge of a panel or the
        // grain of a ground beside it; between its words it is the line's.
        {"a mark alone past the line's end is no word of it", wordsAt("Contact: support@example.com", {95, 92}),
         wordsAt("Contact: support@example.com |", {95, 95, 85}), "Contact: support@example.com"},
        {"one between its words is", wordsAt("if item.count", {95, 95}) + wordsAt("0:", {95}, 218),
         wordsAt("if item.count == 0:", {95, 95, 85, 95}), "if item.count == 0:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadingMerge::wordByWord(plainWords(c.plain), c.other).text, QString::fromUtf8(c.expected)) << c.name;

    // Laid over the plain reading, the merged line takes the plain line's
    // place, once.
    const QSize size(1000, 400);
    const QRectF box(20.0 / size.width(), 1.0 - 30.0 / size.height(), 300.0 / size.width(), 20.0 / size.height());
    ReadingMerge::PlainLine plain = plainWords(wordsAt("Welcome hack to the shop", {95, 60, 96, 96, 93}));
    plain.line.boundingBox = box;
    plain.line.confidence = 88;
    const ReadingMerge::ReadLine other{{QStringLiteral("Welcome back to the shcp"), box, 86},
                                       wordsAt("Welcome back to the shcp", {95, 93, 96, 96, 50}), {}};
    QStringList texts;
    for (const RecognizedLine& line : ReadingMerge::overPlainReading({plain}, QList<ReadingMerge::ReadLine>{other}, size))
        texts << line.text;
    EXPECT_EQ(texts, QStringList{QStringLiteral("Welcome back to the shop")});
}

// Which of the clean-up's lines the merge will merge word by word is known
// before it: on a screen of rows those are read by the further models once,
// merged. A line told so wrongly would reach the text without their words,
// or be read twice.
TEST(TesseractTextRecognizer, TellsAheadWhichLinesTheMergeMergesWordByWord)
{
    const QSize size(1000, 400);
    // A box from `left` to `right` and from `top` down `height` pixels.
    const auto box = [&](int left, int right, int top, int height) {
        return QRectF(double(left) / size.width(), 1.0 - double(top + height) / size.height(),
                      double(right - left) / size.width(), double(height) / size.height());
    };
    const auto plainAt = [&](const QRectF& at, const char* text) {
        ReadingMerge::PlainLine line = plainWords(wordsAt(text, {90, 90, 90, 90}));
        line.line.boundingBox = at;
        return line;
    };
    const auto cleanedAt = [&](const QRectF& at, const char* text, bool words = true) {
        return ReadingMerge::ReadLine{{QString::fromUtf8(text), at, 90},
                                      words ? wordsAt(text, {90, 90, 90, 90}) : QList<LineReading::Word>{}, {}};
    };
    const struct {
        const char* name;
        QList<ReadingMerge::PlainLine> plain;
        QList<ReadingMerge::ReadLine> cleaned;
        QList<bool> expected;
    } cases[] = {
        {"one line read twice, both with their words", {plainAt(box(20, 320, 10, 20), "Welcome back to the")},
         {cleanedAt(box(20, 320, 10, 20), "Welcome back to the")}, {true}},
        {"the clean-up's line without its words", {plainAt(box(20, 320, 10, 20), "Welcome back to the")},
         {cleanedAt(box(20, 320, 10, 20), "Welcome back to the", false)}, {false}},
        {"two of the clean-up's lines over one plain line",
         {plainAt(box(20, 620, 10, 20), "Welcome back to the")},
         {cleanedAt(box(20, 300, 10, 20), "Welcome back"), cleanedAt(box(330, 620, 10, 20), "to the")},
         {false, false}},
        {"one of the clean-up's lines over two plain lines",
         {plainAt(box(20, 320, 10, 20), "Welcome back"), plainAt(box(20, 320, 30, 20), "to the")},
         {cleanedAt(box(20, 320, 10, 40), "Welcome back to the")}, {false}},
        {"a line only the clean-up found, and one found by both",
         {plainAt(box(20, 320, 10, 20), "Welcome back to the")},
         {cleanedAt(box(20, 320, 100, 20), "Sign in"), cleanedAt(box(20, 320, 10, 20), "Welcome back to the")},
         {false, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadingMerge::mergedWordByWord(c.plain, c.cleaned, size), c.expected) << c.name;
}
