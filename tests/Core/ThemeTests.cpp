#include "Core/Theme.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

TEST(Theme, AnnotationColoursAreUpperCaseHexAndDefaultsFollowTheirColours)
{
    const struct { QString value; const char* hex; } colours[] = {
        {Theme::Colors::black, "#000000"}, {Theme::Colors::white, "#FFFFFF"},
        {Theme::Colors::red, "#FF3B30"},   {Theme::Colors::blue, "#007AFF"},
        {Theme::Colors::green, "#34C759"}, {Theme::Colors::orange, "#FF9500"},
        {Theme::Colors::yellow, "#FFFF00"}, {Theme::Colors::pink, "#FF69B4"},
        {Theme::Colors::cyan, "#00FFFF"},  {Theme::Colors::purple, "#AF52DE"},
    };
    for (const auto& c : colours)
        EXPECT_EQ(c.value, QString::fromLatin1(c.hex));
    EXPECT_EQ(Theme::Colors::penDefault, Theme::Colors::black);
    EXPECT_EQ(Theme::Colors::highlighterDefault, Theme::Colors::yellow);
}

TEST(Theme, FontsHaveTheirSizeAndWeight)
{
    const struct { QFont font; int size; QFont::Weight weight; const char* name; } fonts[] = {
        {Theme::Fonts::heroTitle(), 24, QFont::Bold, "heroTitle"},
        {Theme::Fonts::large(), 19, QFont::Normal, "large"},
        {Theme::Fonts::body(), 15, QFont::Normal, "body"},
        {Theme::Fonts::secondaryLabel(), 13, QFont::Normal, "secondaryLabel"},
        {Theme::Fonts::caption(), 11, QFont::Normal, "caption"},
        {Theme::Fonts::welcomeTitle(), 26, QFont::Bold, "welcomeTitle"},
        {Theme::Fonts::featureTitle(), 13, QFont::DemiBold, "featureTitle"},
        {Theme::Fonts::legal(), 10, QFont::Normal, "legal"},
    };
    for (const auto& f : fonts) {
        EXPECT_EQ(f.font.pixelSize(), f.size) << f.name;
        EXPECT_EQ(f.font.weight(), f.weight) << f.name;
    }
    // The two 13-point fonts differ only in weight.
    QFont semibold = Theme::Fonts::featureTitle();
    semibold.setWeight(QFont::Normal);
    EXPECT_EQ(semibold, Theme::Fonts::secondaryLabel());
}

// A semibold title reads heavier than the text beside it in every script we
// ship, also where the script's font has only a regular face (Devanagari
// and Chinese here): drawn at semibold from such a face, a Hindi feature
// title looked regular beside the other languages' semibold ones.
TEST(Theme, ASemiboldTitleIsDrawnHeavierThanRegularTextInEveryScript)
{
    const auto ink = [](const QFont& font, const QString& text) {
        QImage image(QFontMetrics(font).horizontalAdvance(text) + 8, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(4, 28, text);
        painter.end();
        qint64 sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += 255 - qGray(image.pixel(x, y));
        return sum;
    };
    const char* const titles[] = {
        "Capture Region", "Захват области", "التقاط منطقة", "क्षेत्र कैप्चर करें", "領域をキャプチャ", "截取区域",
    };
    for (const char* title : titles) {
        const QString text = QString::fromUtf8(title);
        const QFont semibold = Theme::Fonts::weightedFor(Theme::Fonts::featureTitle(), text);
        EXPECT_GT(ink(semibold, text), ink(Theme::Fonts::secondaryLabel(), text) * 11 / 10) << title;
    }
    // Regular and bold are left as they are.
    for (const QFont& font : {Theme::Fonts::secondaryLabel(), Theme::Fonts::heroTitle()})
        EXPECT_EQ(Theme::Fonts::weightedFor(font, QStringLiteral("क्षेत्र")), font);
}
