#include <QPainter>
#include <optional>
#include <utility>
#include <gtest/gtest.h>

#include "Annotation/AnnotationLayer.h"
#include "Annotation/StrokeDrawing.h"
#include "Annotation/ToolManager.h"
#include "support/MeanColour.h"

namespace {

// A white capture with black text across the middle, y-down pixels.
QImage textCapture(QSize size, const QString& text, int pixelSize, QRect box)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font;
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

// How much the pixels change from one to the next inside `rect`: high for
// readable text, near zero for a smooth blur.
double edgeEnergy(const QImage& image, const QRect& rect)
{
    double sum = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x < rect.right(); ++x)
            sum += std::abs(qGray(image.pixel(x + 1, y)) - qGray(image.pixel(x, y)));
    }
    return sum / double(rect.width() * rect.height());
}

int grayRange(const QImage& image, const QRect& rect)
{
    int low = 255, high = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            low = std::min(low, qGray(image.pixel(x, y)));
            high = std::max(high, qGray(image.pixel(x, y)));
        }
    }
    return high - low;
}

TEST(StrokeDrawing, PenLineIsDrawnAlongItsPathInItsColourAndWidth)
{
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // y up: 0.2 of the height is 20 points above the bottom row.
    const Stroke stroke = Stroke::line(ToolType::pen, {{0.1, 0.2}, {0.9, 0.2}}, CodableColor(1, 0, 0), 6, 1);
    StrokeDrawing::draw(painter, stroke, QSizeF(200, 100), nullptr, 1);
    painter.end();
    EXPECT_EQ(image.pixelColor(100, 80), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(100, 77), QColor(Qt::red));  // 6 wide: 3 each side
    EXPECT_EQ(image.pixelColor(100, 75), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(100, 20), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(18, 80), QColor(Qt::red));  // round cap past the end
    EXPECT_EQ(image.pixelColor(14, 80), QColor(Qt::white));

    QImage zoomed(200, 100, QImage::Format_ARGB32_Premultiplied);
    zoomed.fill(Qt::white);
    QPainter zoomPainter(&zoomed);
    StrokeDrawing::draw(zoomPainter, stroke, QSizeF(200, 100), nullptr, 2);
    zoomPainter.end();
    EXPECT_EQ(zoomed.pixelColor(100, 75), QColor(Qt::red));  // zoom 2 doubles the width only
    EXPECT_EQ(zoomed.pixelColor(100, 70), QColor(Qt::white));
}

TEST(StrokeDrawing, ClicksLeaveDots)
{
    // One point: a circle of the line's width stroked that wide, a disc of
    // twice the width. Two equal points: a line of no length, a dot as wide as the line.
    struct DotCase {
        QList<QPointF> points;
        int radius;
    };
    for (const DotCase& c : {DotCase{{{0.5, 0.5}}, 8}, DotCase{{{0.5, 0.5}, {0.5, 0.5}}, 4}}) {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        StrokeDrawing::draw(painter, Stroke::line(ToolType::pen, c.points, CodableColor(0, 0, 0), 8, 1),
                            QSizeF(100, 100), nullptr, 1);
        painter.end();
        EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::black)) << c.radius;
        EXPECT_EQ(image.pixelColor(50 + c.radius - 2, 50), QColor(Qt::black)) << c.radius;
        EXPECT_EQ(image.pixelColor(50 + c.radius + 2, 50), QColor(Qt::white)) << c.radius;
    }
}

TEST(StrokeDrawing, HighlighterLaysItsColourAtItsOpacityOverLightAndDarkCaptures)
{
    // Half light, half the dark grey of a dark-themed window.
    QImage image(100, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    for (int y = 0; y < 40; ++y)
        for (int x = 50; x < 100; ++x)
            image.setPixelColor(x, y, QColor(0x1E, 0x1E, 0x1E));
    QPainter painter(&image);
    const Stroke stroke = Stroke::line(ToolType::highlighter, {{0.0, 0.5}, {1.0, 0.5}},
                                       CodableColor::fromHex("#FFFF00"), 18, 0.5);
    StrokeDrawing::draw(painter, stroke, QSizeF(100, 40), nullptr, 1);
    painter.end();
    const QColor onWhite = image.pixelColor(20, 20);
    EXPECT_EQ(onWhite.red(), 255);
    EXPECT_EQ(onWhite.green(), 255);
    EXPECT_NEAR(onWhite.blue(), 128, 2);
    // Yellow at half strength over #1E1E1E is about #8F8F0F: clearly yellow, where
    // a multiplied highlight left #1E1E0F, as dark as the capture.
    const QColor onDark = image.pixelColor(80, 20);
    EXPECT_NEAR(onDark.red(), 0x8F, 2);
    EXPECT_NEAR(onDark.green(), 0x8F, 2);
    EXPECT_NEAR(onDark.blue(), 0x0F, 2);
    EXPECT_EQ(image.pixelColor(20, 2), QColor(Qt::white));  // outside the band
}

TEST(StrokeDrawing, TextIsDrawnInsideItsBoxWrappedToItsWidth)
{
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The box's lower-left corner at (50, 40) points, y up; 100 x 90 points.
    const Stroke stroke = Stroke::textLike(ToolType::text, {50.0 / 300, 40.0 / 200}, CodableColor(0, 0, 0),
                                           "wrap these words please", "Helvetica", 16, false, false, false, 100, 90);
    StrokeDrawing::draw(painter, stroke, QSizeF(300, 200), nullptr, 1);
    painter.end();
    // The box spans x 50..150 and image rows 70..160.
    int inside = 0, outside = 0, rowsWithInk = 0;
    for (int y = 0; y < 200; ++y) {
        bool rowInk = false;
        for (int x = 0; x < 300; ++x) {
            if (qGray(image.pixel(x, y)) > 128)
                continue;
            const bool inBox = x >= 50 && x < 150 && y >= 70 && y < 160;
            (inBox ? inside : outside)++;
            rowInk = true;
        }
        rowsWithInk += rowInk;
    }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(rowsWithInk, 24);  // several lines of 16-point type, not one long one
}

// Ink of a text stroke drawn alone on white: how many pixels are dark, and
// how many of them lie outside its box (image rows, y-down).
struct Ink {
    int inside = 0;
    int outside = 0;
};

Ink textInk(const Stroke& stroke, QSize size, double zoom, const QRectF& box)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    StrokeDrawing::draw(painter, stroke, QSizeF(size), nullptr, zoom);
    painter.end();
    Ink ink;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                (box.contains(QPointF(x + 0.5, y + 0.5)) ? ink.inside : ink.outside)++;
    return ink;
}

// A box narrower than a word (a text typed close to a capture's right edge)
// still shows every character: the word breaks inside itself, and the
// stroke carries as much ink as the same text drawn without a box.
TEST(StrokeDrawing, ATextBoxNarrowerThanAWordShowsEveryCharacter)
{
    const QString typed = QStringLiteral("Approved\nby finance");
    struct BoxCase {
        double width;
        double zoom;
    };
    for (const BoxCase& c : {BoxCase{50, 1}, BoxCase{34, 1}, BoxCase{50, 2}}) {
        const QSize size(400, 400);
        Stroke boxed = Stroke::textLike(ToolType::text, {0.1, 0.1}, CodableColor(0, 0, 0), typed, "Helvetica", 15,
                                        false, true, false, c.width, std::nullopt);
        const QSizeF box = StrokeDrawing::textBoxSize(boxed, c.zoom);
        const QRectF frame(40, 360 - box.height(), box.width(), box.height());
        Stroke unboxed = boxed;
        unboxed.width.reset();
        const Ink wrapped = textInk(boxed, size, c.zoom, frame);
        const Ink natural = textInk(unboxed, size, c.zoom, QRectF(0, 0, 400, 400));
        EXPECT_EQ(wrapped.outside, 0) << c.width << " at " << c.zoom;
        EXPECT_GT(wrapped.inside, natural.inside * 95 / 100)
            << c.width << " at " << c.zoom << ": " << wrapped.inside << " dark pixels of " << natural.inside;
    }
}

TEST(StrokeDrawing, BlurLeavesNoReadableTextAndTheScreenAgrees)
{
    const QRect textBox(20, 30, 260, 40);
    const QImage capture = textCapture({300, 100}, "SECRET 4711 PIN", 24, textBox);
    // Cover the text: x 10..290, y-up 20..80 points of a 300 x 100 layer.
    Stroke blur = Stroke::line(ToolType::blur, {{10.0 / 300, 0.2}, {290.0 / 300, 0.8}},
                               CodableColor::fromHex("#888888"), 10, 1);
    const QRect covered(12, 22, 276, 56);  // image rows, a little inside the patch edge
    ASSERT_GT(edgeEnergy(capture, covered), 5);

    for (double radius : {4.0, 10.0}) {
        blur.blurRadius = radius;
        QImage flattened = capture;
        QPainter painter(&flattened);
        StrokeDrawing::draw(painter, blur, QSizeF(300, 100), &capture, 1);
        painter.end();
        EXPECT_LT(edgeEnergy(flattened, covered), 2.0) << radius;
        EXPECT_LT(grayRange(flattened, covered), 110) << radius;  // no black-on-white contrast
        EXPECT_EQ(flattened.pixelColor(5, 5), QColor(Qt::white)) << radius;  // outside untouched

        // The annotation layer on screen, given the capture, shows the same pixels.
        auto layer = std::make_shared<AnnotationLayer>();
        layer->setFrame(QRectF(0, 0, 300, 100));
        layer->setBackgroundImage(capture);
        layer->addStroke(blur);
        const QImage onScreen = layer->renderToImage(capture);
        EXPECT_EQ(onScreen.convertToFormat(QImage::Format_RGB32), flattened.convertToFormat(QImage::Format_RGB32))
            << radius;
    }

    // Without a capture image the patch is gray at four fifths: white shows
    // as 153, black as 102, the text's contrast cut to a fifth.
    QImage grayed = capture;
    QPainter painter(&grayed);
    StrokeDrawing::draw(painter, blur, QSizeF(300, 100), nullptr, 1);
    painter.end();
    EXPECT_NEAR(qGray(grayed.pixel(14, 24)), 153, 2);
    EXPECT_LE(grayRange(grayed, covered), 52);
}

// Each level of the blur menu, as the tool state makes its strokes: over a
// line of coloured text the patch shows the capture's own colours blurred,
// never a gray bar, and the stronger levels hide the text as well as the
// weaker ones, up to the patch's border.
TEST(StrokeDrawing, EveryBlurLevelShowsTheCaptureBlurredAndHidesItsText)
{
    QImage capture(300, 100, QImage::Format_ARGB32_Premultiplied);
    capture.fill(QColor(30, 90, 200));
    {
        QPainter painter(&capture);
        QFont font;
        font.setPixelSize(22);
        painter.setFont(font);
        painter.setPen(QColor(250, 220, 40));
        painter.drawText(QRect(20, 30, 260, 40), Qt::AlignLeft | Qt::AlignVCenter, "SECRET 4711 PIN");
    }
    // A patch one line of text high, x 10..290 and image rows 30..70.
    const QRect patch(10, 30, 280, 40);
    ASSERT_GT(edgeEnergy(capture, patch), 5);
    const QColor source = MeanColour::of(capture, patch);

    struct Level {
        double radius;
        double level;
    };
    for (const Level& c : {Level{8, 0.25}, Level{15, 0.5}, Level{22, 0.75}, Level{30, 1.0}}) {
        ToolManager tools;
        tools.setCurrentTool(ToolType::blur);
        tools.setBlurIntensity(c.radius);
        tools.setBlurOpacity(c.level);
        tools.beginStroke({10.0 / 300, 0.3});
        tools.continueStroke({290.0 / 300, 0.7});
        const std::optional<Stroke> blur = tools.endStroke();
        ASSERT_TRUE(blur);

        QImage flattened = capture;
        QPainter painter(&flattened);
        StrokeDrawing::draw(painter, *blur, QSizeF(300, 100), &capture, 1);
        painter.end();
        const QColor shown = MeanColour::of(flattened, patch);
        EXPECT_LE(MeanColour::distance(shown, source), 12)
            << c.level << ": the patch shows " << shown.name().toStdString() << " over "
            << source.name().toStdString();
        EXPECT_GT(MeanColour::distance(shown, QColor(128, 128, 128)), 100) << c.level;
        // Its border rows too: nothing sharp shows through at the edges.
        EXPECT_LT(edgeEnergy(flattened, patch), 2.0) << c.level;
        EXPECT_LT(edgeEnergy(flattened, QRect(patch.left(), patch.top(), patch.width(), 3)), 2.5) << c.level;
        EXPECT_EQ(flattened.pixelColor(5, 5), capture.pixelColor(5, 5)) << c.level;
    }
}

// Where a row crosses `gray` going right from `from`, to a fraction of a
// pixel; -1 where it never does.
double crossing(const QImage& image, int row, int from, int to, int gray)
{
    for (int x = from; x < to; ++x) {
        const int here = qGray(image.pixel(x, row));
        const int next = qGray(image.pixel(x + 1, row));
        if (here < gray && next >= gray)
            return x + double(gray - here) / (next - here);
    }
    return -1;
}

// Each level of the blur menu blurs as strongly as its radius says: a sharp
// black-to-white edge under the patch becomes a ramp as wide as a Gaussian
// of half again the level's radius (as its standard deviation) makes it,
// from a tenth to nine tenths of the way in 2.56 of them. A blur a third
// weaker still smooths a line of small text, but leaves larger words
// readable.
TEST(StrokeDrawing, EveryBlurLevelSpreadsASharpEdgeAsFarAsItsRadiusSays)
{
    const QSize size(900, 120);
    QImage capture(size, QImage::Format_ARGB32_Premultiplied);
    capture.fill(Qt::white);
    QPainter(&capture).fillRect(QRect(0, 0, size.width() / 2, size.height()), Qt::black);
    const int row = size.height() / 2;
    // The patch's own border lies many radii from the edge: what is measured
    // is the blur, not how the patch ends.
    const QPointF from(10.0 / size.width(), 0.2), to(890.0 / size.width(), 0.8);

    for (const auto& [radius, level] : {std::pair{8.0, 0.25}, {15.0, 0.5}, {22.0, 0.75}, {30.0, 1.0}}) {
        ToolManager tools;
        tools.setCurrentTool(ToolType::blur);
        tools.setBlurIntensity(radius);
        tools.setBlurOpacity(level);
        tools.beginStroke(from);
        tools.continueStroke(to);
        const std::optional<Stroke> blur = tools.endStroke();
        ASSERT_TRUE(blur);

        QImage flattened = capture;
        QPainter painter(&flattened);
        StrokeDrawing::draw(painter, *blur, QSizeF(size), &capture, 1);
        painter.end();
        const double low = crossing(flattened, row, 20, 880, 26);
        const double high = crossing(flattened, row, 20, 880, 230);
        ASSERT_GE(low, 0) << level;
        ASSERT_GT(high, low) << level;
        const double expected = 2.563 * 1.5 * radius;
        EXPECT_NEAR(high - low, expected, expected * 0.12)
            << level << ": the edge spreads over " << high - low << " pixels";
    }
}

}  // namespace
