#include "Platform/TesseractTextRecognizer.h"

#include "support/RenderedText.h"

#include <QPainter>

#include <gtest/gtest.h>

using RenderedText::render;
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
