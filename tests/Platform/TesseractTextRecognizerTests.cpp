#include "Platform/TesseractTextRecognizer.h"

#include "support/RenderedText.h"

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

TEST(TesseractTextRecognizer, EnlargesOnlySmallText)
{
    struct Case {
        int lineHeight, factor;
    };
    for (const Case& c : {Case{0, 1}, Case{4, 3}, Case{5, 3}, Case{6, 2}, Case{12, 2}, Case{15, 2}, Case{16, 1}, Case{40, 1}})
        EXPECT_EQ(TesseractTextRecognizer::upscaleFactor(c.lineHeight), c.factor) << c.lineHeight;
}
