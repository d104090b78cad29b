/*
 * Compares what SwiftText writes for doubles, points, sizes and rects with exact expected strings.
 */
#include "Core/SwiftText.h"

#include <gtest/gtest.h>

TEST(SwiftText, WritesDoublesAsTheLogLinesDo)
{
    // The rows sit on both sides of the switch to exponent form: 0.0001 and 1e15 are written out
    // in digits, 0.00001 and 1e16 are not.
    const struct { double value; const char* text; } cases[] = {
        {3, "3.0"}, {0.25, "0.25"}, {-2.5, "-2.5"}, {0, "0.0"}, {100, "100.0"},
        {0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"}, {0.0001, "0.0001"},
        {0.00001, "1e-05"}, {1e15, "1000000000000000.0"}, {1e16, "1e+16"},
        {1920.5, "1920.5"}, {123456.789, "123456.789"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SwiftText::number(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(SwiftText, WritesPointsSizesAndRects)
{
    EXPECT_EQ(SwiftText::point({100, 50}), "(100.0, 50.0)");
    EXPECT_EQ(SwiftText::size({200, 100.5}), "(200.0, 100.5)");
    EXPECT_EQ(SwiftText::rect({10, 20, 200, 100}), "(10.0, 20.0, 200.0, 100.0)");
}
