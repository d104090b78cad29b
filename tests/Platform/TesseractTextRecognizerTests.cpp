#include "Platform/TesseractTextRecognizer.h"

#include <QFont>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

struct Written {
    QString text;
    QRect box;  // where the ink of the line lies, in pixels, y down
};

// Paints `lines` (text, pixel size, left, baseline) black on white and returns
// where each line's ink landed.
QImage render(const QSize& size, const QList<std::tuple<QString, int, int, int>>& lines,
              QList<Written>* written, QColor ink = Qt::black, QColor paper = Qt::white)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(paper);
    QPainter painter(&image);
    painter.setPen(ink);
    for (const auto& [text, pixels, left, baseline] : lines) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(pixels);
        painter.setFont(font);
        painter.drawText(left, baseline, text);
        const QRect ink = QFontMetrics(font).tightBoundingRect(text).translated(left, baseline);
        if (written)
            written->append({text, ink});
    }
    return image;
}

// The normalised bottom-left box of `line` in pixels, y down.
QRectF toPixels(const QRectF& box, const QSize& size)
{
    return QRectF(box.x() * size.width(), (1.0 - box.y() - box.height()) * size.height(),
                  box.width() * size.width(), box.height() * size.height());
}

}  // namespace

TEST(TesseractTextRecognizer, ReadsLinesOfTwoSizesWithBoxesOverTheirWords)
{
    TesseractTextRecognizer recognizer;
    QList<Written> written;
    const QSize size(900, 320);
    const QImage image = render(size,
                                {{QStringLiteral("Quarterly report for the northern region"), 26, 30, 60},
                                 {QStringLiteral("Revenue grew by twelve percent this year"), 16, 30, 130},
                                 {QStringLiteral("Details at https://example.com/report"), 16, 30, 180},
                                 {QStringLiteral("Questions go to the finance team"), 26, 30, 260}},
                                &written);
    const TextRecognitionResult result = recognizer.recognize(image);
    ASSERT_TRUE(result.succeeded()) << result.error.toStdString();
    ASSERT_EQ(result.lines.size(), written.size());
    for (qsizetype i = 0; i < written.size(); ++i) {
        EXPECT_EQ(result.lines[i].text, written[i].text);
        const QRectF box = toPixels(result.lines[i].boundingBox, size);
        // The box covers the ink of the line, give or take a few pixels.
        const QRectF ink = QRectF(written[i].box).adjusted(3, 3, -3, -3);
        EXPECT_TRUE(box.contains(ink)) << i << " box " << box.x() << "," << box.y() << " " << box.width() << "x"
                                       << box.height();
        EXPECT_LT(box.height(), written[i].box.height() * 1.8) << i;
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
