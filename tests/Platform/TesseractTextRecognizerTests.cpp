#include "Platform/TesseractTextRecognizer.h"

#include "support/RenderedText.h"
#include "support/TextPages.h"

#include <QFile>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <iostream>

#include <cstring>
#include <thread>

#include <sched.h>

#include <gtest/gtest.h>

using RenderedText::render;
using RenderedText::renderOver;
using RenderedText::Texture;
using RenderedText::toPixels;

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
    TesseractTextRecognizer missing(QStringLiteral("/nonexistent/tessdata"));
    const TextRecognitionResult noModel = missing.recognize(QImage(100, 50, QImage::Format_RGB32));
    EXPECT_FALSE(noModel.succeeded());
    EXPECT_TRUE(noModel.error.contains(QStringLiteral("/nonexistent/tessdata"))) << noModel.error.toStdString();
    EXPECT_EQ(missing.prepare(), noModel.error);

    TesseractTextRecognizer recognizer;
    EXPECT_FALSE(recognizer.recognize(QImage()).succeeded());
}

TEST(TesseractTextRecognizer, EnlargesOnlySmallTextAndOnlyToAReadableHeight)
{
    struct Case {
        int lineHeight;
        double factor;
    };
    for (const Case& c : {Case{0, 1}, Case{3, 3}, Case{4, 3}, Case{6, 2}, Case{10, 1.2}, Case{11, 12.0 / 11},
                          Case{12, 1}, Case{16, 1}, Case{40, 1}})
        EXPECT_DOUBLE_EQ(TesseractTextRecognizer::upscaleFactor(c.lineHeight), c.factor) << c.lineHeight;

    // A fractional factor keeps the picture's content where it was: a dark
    // column stays centred, at its new size.
    QImage gray(20, 4, QImage::Format_Grayscale8);
    gray.fill(255);
    for (int y = 0; y < 4; ++y)
        for (int x = 8; x < 12; ++x)
            gray.scanLine(y)[x] = 0;
    const QImage big = TesseractTextRecognizer::enlarged(gray, 1.3);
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

namespace {

QStringList textsOf(const TextRecognitionResult& result)
{
    QStringList texts;
    for (const RecognizedLine& line : result.lines)
        texts << line.text;
    return texts;
}

}  // namespace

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
    TesseractTextRecognizer recognizer;
    ASSERT_EQ(recognizer.languages(), QStringList({QStringLiteral("eng"), QStringLiteral("Latin"), QStringLiteral("vie")}))
        << "scripts/install-deps installs the Latin-script and Vietnamese models";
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
    TesseractTextRecognizer english(onlyEnglish.path());
    EXPECT_EQ(english.languages(), QStringList{QStringLiteral("eng")});
    const QString text = QStringLiteral("Settings saved to your profile folder");
    const TextRecognitionResult result = english.recognize(render(QSize(400, 40), {{text, 16, 8, 26}}));
    ASSERT_TRUE(result.succeeded()) << result.error.toStdString();
    EXPECT_EQ(textsOf(result), QStringList{text});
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
        EXPECT_FALSE(TesseractTextRecognizer::flattenTexturedGround(picture));
        EXPECT_EQ(picture, before);
    }

    QImage grain = RenderedText::textured(QSize(300, 120), Texture::grain).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_TRUE(TesseractTextRecognizer::flattenTexturedGround(grain));
    int white = 0;
    for (int y = 0; y < grain.height(); ++y)
        for (int x = 0; x < grain.width(); ++x)
            white += grain.constScanLine(y)[x] == 255;
    EXPECT_GT(white, grain.width() * grain.height() * 9 / 10);
}

// A word the English model read unsurely sends its line to the other models
// only where it may be an accented word read without its accents: plain
// English words read a little less surely at small sizes, addresses, numbers
// and dates are read no better by them, and re-reading them made every page
// of English twice as slow.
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(TesseractTextRecognizer::mayBeMisreadAccents(QString::fromUtf8(c.word), c.inWordList), c.doubtful)
            << c.word;
}

namespace {

// The tesseract program's reading of `image`, as a user would run it on a
// saved screenshot; empty when it is not installed.
QString tesseractProgramReads(const QImage& image)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (program.isEmpty())
        return {};
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.png"));
    if (!image.save(file))
        return {};
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(program, {file, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("eng"),
                            QStringLiteral("--dpi"), QStringLiteral("96")});
    if (!process.waitForFinished(120000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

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
        const QString theirs = tesseractProgramReads(page.image);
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

// Pages of everyday sentences in thirteen languages written in Latin
// letters, over the grounds screens put behind text, at 12 to 28 pixels:
// nearly every word is read, and nearly every accented word with its
// accents. It misses most at 12 pixels over grain, and the comma below
// Romanian's "ș" and "ț" at 12 to 16 pixels.
TEST(TesseractTextRecognizer, ReadsAccentedPagesOverEveryGroundAccentsAndAll)
{
    TesseractTextRecognizer recognizer;
    ASSERT_EQ(recognizer.languages().size(), 3) << "scripts/install-deps installs the Latin-script and Vietnamese models";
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

namespace {

// Confines this process to `count` of the processors it may use now, for
// the life of the object.
class ConfinedProcessors {
public:
    explicit ConfinedProcessors(int count)
    {
        CPU_ZERO(&before_);
        sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &fewer);
                ++taken;
            }
        confined_ = sched_setaffinity(0, sizeof fewer, &fewer) == 0;
    }
    ~ConfinedProcessors() { sched_setaffinity(0, sizeof before_, &before_); }
    bool confined() const { return confined_; }

private:
    cpu_set_t before_;
    bool confined_ = false;
};

}  // namespace

// A process that may run on two processors (taskset, a container) reads
// with two engines, however many the machine has; loading ahead fills them,
// and one engine of each further model, before anything is read, so that the
// first recognitions, English and accented, wait for no model. A further
// model's second engine loads only when two threads read lines of another
// language at once.
TEST(TesseractTextRecognizer, LoadsAheadOneEngineForEachProcessorItMayUse)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "needs two processors";
    ConfinedProcessors two(2);
    ASSERT_TRUE(two.confined());
    EXPECT_EQ(TesseractTextRecognizer::usableProcessors(), 2);
    EXPECT_EQ(TesseractTextRecognizer::engineLimit(), 2);

    TesseractTextRecognizer recognizer;
    EXPECT_EQ(recognizer.loadedEngines(), QList<int>({0, 0, 0}));
    recognizer.loadAhead();
    recognizer.waitUntilLoadedAhead();
    const QList<int> loaded = recognizer.loadedEngines();
    EXPECT_EQ(loaded, QList<int>({2, 1, 1}));

    const QStringList sentences = {QStringLiteral("Grüße aus München: die Straße ist schön"),
                                   QStringLiteral("Quarterly report for the northern region"),
                                   QStringLiteral("Déjà vu, l'été à Besançon était très sec")};
    QList<RenderedText::Line> lines;
    for (qsizetype i = 0; i < sentences.size(); ++i)
        lines.append({sentences[i], 18, 20, int(40 + 36 * i)});
    const TextRecognitionResult result = recognizer.recognize(render(QSize(600, 160), lines));
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(textsOf(result), sentences);
    const QList<int> after = recognizer.loadedEngines();
    EXPECT_EQ(after.value(0), 2) << "a recognition loaded an engine of the first model";
    for (qsizetype model = 1; model < after.size(); ++model)
        EXPECT_TRUE(after[model] == 1 || after[model] == 2) << "model " << model << ": " << after[model] << " engines";
}
