#include "Core/ColorHex.h"

#include <gtest/gtest.h>

TEST(ColorHex, ReadsTheLow24BitsOfTheLeadingHexNumber)
{
    struct Case {
        const char* text;
        int red, green, blue;
    };
    const Case cases[] = {
        {"#FF0000", 255, 0, 0},
        {" ff0000 ", 255, 0, 0},
        {"\n#ffeb3b\t", 255, 235, 59},
        {"FFEB3B", 255, 235, 59},
        {"#FF#EB#3B", 255, 235, 59},    // every "#" goes, wherever it stands
        {"##12ab34", 0x12, 0xAB, 0x34},
        {"0x00FF00", 0, 255, 0},        // prefix accepted
        {"#FFF", 0, 15, 255},           // three digits are not expanded: 0x000FFF
        {"12345678", 0x34, 0x56, 0x78}, // eight digits: low 24 bits only
        {"#FF000080", 0, 0, 128},
        {"#12zz56", 0, 0, 0x12},        // reading stops at the first other character
        {"12 34 56", 0, 0, 0x12},
        {"#11111111111111111111", 255, 255, 255},  // beyond 64 bits: all bits set
        {"red", 0, 0, 0},               // no digits at all ("d" comes after "re")
        {"garbage", 0, 0, 0},
        {"", 0, 0, 0},
        {"#", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QColor color = ColorHex::fromHex(QString::fromUtf8(c.text));
        EXPECT_EQ(color, QColor(c.red, c.green, c.blue));
        EXPECT_EQ(color.alpha(), 255);
    }
}

TEST(ColorHex, WritesUpperCaseDigitsWithTruncatedComponents)
{
    struct Case {
        QColor color;
        const char* expected;
    };
    const Case cases[] = {
        {QColor(255, 235, 59), "#FFEB3B"},
        {QColor::fromRgbF(0.5, 0.5, 0.5), "#7F7F7F"},   // truncated, not rounded
        {QColor::fromRgbF(0.999, 0.0, 1.0), "#FE00FF"},
        {QColor(18, 171, 52, 10), "#12AB34"},           // alpha dropped
        {QColor::fromHsv(0, 255, 255), "#FF0000"},      // converted to RGB first
        {QColor(), "#000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ColorHex::hexString(c.color), QString::fromLatin1(c.expected));
    }

    // Every byte value survives writing and reading back.
    for (int v = 0; v < 256; ++v) {
        const QColor color(v, 255 - v, (v * 7) % 256);
        ASSERT_EQ(ColorHex::fromHex(ColorHex::hexString(color)), color) << v;
    }
}
