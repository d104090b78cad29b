#include "Core/Theme.h"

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
