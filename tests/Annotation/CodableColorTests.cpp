/*
 * Pins down the text and JSON forms of annotation colours and tool types, the forms in which they
 * can be stored and read back. Reading a colour from hex text is lenient and gives a colour even
 * for text that holds no number, while reading from JSON is strict and reports an error. For tool
 * types the exact names and their order are fixed, along with the default colours, widths and
 * opacity.
 */
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "Annotation/CodableColor.h"
#include "Annotation/ToolType.h"

namespace {

// Components are 0 to 255, and the test divides them by 255 to get the fractions a colour holds.
struct HexCase {
    const char* text;
    int red, green, blue;
};

class HexReading : public ::testing::TestWithParam<HexCase> {};

// Whatever the text, the colour comes out opaque: even eight digits carry no alpha.
TEST_P(HexReading, ReadsTheLow24BitsOfTheLeadingHexNumber)
{
    const HexCase& c = GetParam();
    const CodableColor color = CodableColor::fromHex(QString::fromUtf8(c.text));
    EXPECT_EQ(color, CodableColor(c.red / 255.0, c.green / 255.0, c.blue / 255.0, 1.0)) << c.text;
}

// Blanks, # signs and 0x are skipped, and reading stops at the first character that is no hex
// digit. The number's low 24 bits count: F00 is 0x000F00, so green is 15, and FF000080 loses its
// leading FF and leaves blue 128. Too many digits for the number give white.
INSTANTIATE_TEST_SUITE_P(Forms, HexReading,
                         ::testing::Values(HexCase{"#FF9500", 255, 149, 0}, HexCase{"ff9500", 255, 149, 0},
                                           HexCase{"  #ff9500\n", 255, 149, 0}, HexCase{"##FF9500", 255, 149, 0},
                                           HexCase{"0xFF9500", 255, 149, 0}, HexCase{"FF9500zz", 255, 149, 0},
                                           HexCase{"F00", 0, 15, 0}, HexCase{"FF000080", 0, 0, 128},
                                           HexCase{"", 0, 0, 0}, HexCase{"nothing", 0, 0, 0},
                                           HexCase{"FFFFFFFFFFFFFFFFFFFF", 255, 255, 255}));

TEST(CodableColor, HexTextRoundTripsAndTruncates)
{
    // Values around the middle and the ends, where n / 255 * 255 could fall just below n and be
    // cut to n - 1.
    for (int n : {0, 1, 127, 128, 149, 254, 255}) {
        const QString hex = QStringLiteral("#%1%2%3")
                                .arg(n, 2, 16, QLatin1Char('0'))
                                .arg(255 - n, 2, 16, QLatin1Char('0'))
                                .arg(n, 2, 16, QLatin1Char('0'))
                                .toUpper();
        EXPECT_EQ(CodableColor::fromHex(hex).hexString(), hex);
    }
    // 0.999 * 255 is 254.7, cut to 254 or FE and not rounded up to FF.
    EXPECT_EQ(CodableColor(0.999, 0, 1).hexString(), "#FE00FF");
    // Alpha is not part of the text but is part of equality.
    EXPECT_EQ(CodableColor(1, 0, 0, 0.5).hexString(), CodableColor(1, 0, 0, 1).hexString());
    EXPECT_NE(CodableColor(1, 0, 0, 0.5), CodableColor(1, 0, 0, 1));
}

TEST(CodableColor, JsonKeepsComponentsExactlyAndRejectsMissingOrWrongMembers)
{
    const CodableColor color(0.1, 1.0 / 3.0, 2.5, -0.25);  // no range is enforced
    // Goes through real JSON text, so number formatting and parsing are covered too.
    const QByteArray text = QJsonDocument(color.toJson()).toJson(QJsonDocument::Compact);
    const auto decoded = CodableColor::fromJson(QJsonDocument::fromJson(text).object());
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    EXPECT_EQ(*decoded, color);
    EXPECT_EQ(color.toJson().keys(), (QStringList{"alpha", "blue", "green", "red"}));

    // Unknown members are ignored, so a colour with additional data can still be read.
    QJsonObject extra = color.toJson();
    extra.insert("hex", "#FFFFFF");
    EXPECT_TRUE(CodableColor::fromJson(extra).ok());

    for (const char* key : {"red", "green", "blue", "alpha"}) {
        QJsonObject missing = color.toJson();
        missing.remove(key);
        EXPECT_FALSE(CodableColor::fromJson(missing).ok()) << key;
        // A number written as a string is not converted.
        QJsonObject wrongType = color.toJson();
        wrongType.insert(key, "1");
        EXPECT_FALSE(CodableColor::fromJson(wrongType).ok()) << key;
    }
    EXPECT_FALSE(CodableColor::fromJson(QJsonValue("#000000")).ok());
}

// Each name must lead back to its type, both as text and as JSON. Names are matched exactly,
// including upper and lower case. Crop is the one type that is not a drawing tool.
TEST(ToolType, RawValuesAreExactAndOrdered)
{
    QStringList names;
    for (ToolType type : ToolTypes::allCases()) {
        names << ToolTypes::rawValue(type);
        EXPECT_EQ(ToolTypes::fromRawValue(ToolTypes::rawValue(type)), type);
        EXPECT_EQ(ToolTypes::fromJson(ToolTypes::toJson(type)).value(), type);
        EXPECT_EQ(ToolTypes::isDrawingTool(type), type != ToolType::crop);
    }
    EXPECT_EQ(names, (QStringList{"pen", "highlighter", "eraser", "text", "blur", "stickyNote", "crop"}));
    for (const char* wrong : {"Pen", "sticky_note", "", "none"})
        EXPECT_FALSE(ToolTypes::fromRawValue(wrong).has_value()) << wrong;
    EXPECT_FALSE(ToolTypes::fromJson(QJsonValue(1)).ok());
}

TEST(ToolType, DefaultsAreOpaqueColoursAndTheToolSizes)
{
    EXPECT_EQ(ToolTypes::defaultColor(ToolType::highlighter).hexString(), "#FFFF00");
    EXPECT_EQ(ToolTypes::defaultColor(ToolType::stickyNote).hexString(), "#FFEB3B");
    EXPECT_EQ(ToolTypes::defaultColor(ToolType::blur).hexString(), "#888888");
    EXPECT_EQ(ToolTypes::defaultLineWidth(ToolType::pen), 4);
    EXPECT_EQ(ToolTypes::defaultLineWidth(ToolType::highlighter), 18);
    EXPECT_EQ(ToolTypes::defaultOpacity(ToolType::highlighter), 0.5);
    for (ToolType type : ToolTypes::allCases())
        EXPECT_EQ(ToolTypes::defaultColor(type).alpha, 1.0);
}

}  // namespace
