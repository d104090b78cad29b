/*
 * Pins down the JSON form of a stroke: which keys are written, which are required when reading,
 * and which malformed values are refused with a reason. The encoding tests build strokes through
 * the line and text factories and inspect the object from toJson. The decoding tests start from
 * one minimal valid object and add to it or damage it before handing it to fromJson. A round trip
 * joins both directions, and the last test checks the exact equality that such comparisons rely
 * on.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "Annotation/Stroke.h"

namespace {

// Writes the object out as compact JSON text and parses it again, so numbers and strings have to
// survive real serialisation and not just a copy in memory.
QJsonObject throughText(const QJsonObject& object)
{
    return QJsonDocument::fromJson(QJsonDocument(object).toJson(QJsonDocument::Compact)).object();
}

QStringList sortedKeys(const QJsonObject& object)
{
    QStringList keys = object.keys();
    keys.sort();
    return keys;
}

// Takes the list by value, so a braced list of keys can be passed in the order that reads best and
// still compare equal to sortedKeys.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The seven keys every stroke has, with valid values.
QJsonObject minimalObject()
{
    // Built anew on each call, so a test can change its copy without affecting another. The whole
    // numbers are deliberate input too: JSON has one number type, so 4 must read as a line width
    // just as 4.0 would.
    return QJsonObject{{"id", "0E4C8F3A-1B2C-4D5E-8F90-A1B2C3D4E5F6"},
                       {"toolType", "pen"},
                       {"points", QJsonArray{QJsonValue(QJsonArray{0.25, 0.5})}},  // QJsonValue: clang reads {array} as a copy
                       {"color", QJsonObject{{"red", 1}, {"green", 0}, {"blue", 0}, {"alpha", 1}}},
                       {"lineWidth", 4},
                       {"opacity", 1},
                       {"createdAt", "2026-03-04T05:06:07Z"}};
}

TEST(Stroke, LineFormEncodesToTenKeys)
{
    const Stroke stroke = Stroke::line(ToolType::highlighter);
    const QJsonObject json = stroke.toJson();
    // The seven required keys plus the three style flags, which a line writes as false instead of
    // leaving them out.
    EXPECT_EQ(sortedKeys(json), sorted({"id", "toolType", "points", "color", "lineWidth", "opacity", "createdAt",
                                        "isBold", "isItalic", "isUnderline"}));
    EXPECT_EQ(json["points"].toArray().size(), 0);
    EXPECT_EQ(json["color"].toObject(), CodableColor(0, 0, 0, 1).toJson());
    EXPECT_EQ(json["lineWidth"].toDouble(), 4);
    EXPECT_EQ(json["opacity"].toDouble(), 1);
    EXPECT_EQ(json["isBold"], QJsonValue(false));
    EXPECT_EQ(json["toolType"], QJsonValue("highlighter"));
    // Identifiers are written upper case without braces.
    EXPECT_EQ(json["id"].toString(), stroke.id().toString(QUuid::WithoutBraces).toUpper());
}

TEST(Stroke, TextFormEncodesThirteenKeysPlusTheBoxWhenGiven)
{
    const Stroke plain = Stroke::textLike(ToolType::text, {0.1, 0.2}, CodableColor(), "hi");
    const QJsonObject json = plain.toJson();
    EXPECT_EQ(sortedKeys(json), sorted({"id", "toolType", "points", "color", "lineWidth", "opacity", "createdAt",
                                        "text", "fontName", "fontSize", "isBold", "isItalic", "isUnderline"}));
    // The single point is the position passed in. The line width is 0 here, against 4 for a line,
    // and the font falls back to Helvetica at 16.
    EXPECT_EQ(json["points"].toArray().size(), 1);
    EXPECT_EQ(json["lineWidth"].toDouble(), 0);
    EXPECT_EQ(json["fontName"].toString(), "Helvetica");
    EXPECT_EQ(json["fontSize"].toDouble(), 16);

    const Stroke boxed = Stroke::textLike(ToolType::text, {0.1, 0.2}, CodableColor(), "hi", "Helvetica", 15, false,
                                          true, false, 120.5, 40.25);
    EXPECT_EQ(boxed.toJson()["width"].toDouble(), 120.5);
    EXPECT_EQ(boxed.toJson()["height"].toDouble(), 40.25);
}

TEST(Stroke, EveryFieldRoundTripsThroughJsonText)
{
    // A width without a height: the two are independent, so the missing height must still be
    // missing after decoding.
    Stroke stroke = Stroke::textLike(ToolType::stickyNote, {1.5, -0.25}, CodableColor(0.1, 0.2, 0.3, 0.4),
                                     QString::fromUtf8("Grüße\n\"quoted\""), "Nimbus Sans", 22.5, true, false, true,
                                     150, std::nullopt);
    // In doubles 0.1 + 0.2 is 0.30000000000000004, which needs 17 significant digits. A writer
    // that rounded to fewer would give back a different value.
    stroke.addPoint({0.1 + 0.2, 1.0 / 3.0});
    stroke.addPoint({0.1 + 0.2, 1.0 / 3.0});  // repeats are stored as they come
    stroke.lineWidth = 0.30000000000000004;
    stroke.opacity = 0.7;
    stroke.blurRadius = 8;
    stroke.blurOpacity = 0.55;
    stroke.tailPoint = QPointF(0.123456789012345, 0.987654321098765);
    stroke.bubbleStyle = "round";
    stroke.listType = "number";

    const auto decoded = Stroke::fromJson(throughText(stroke.toJson()));
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    // One point from the factory and the two equal ones added after it; dropping the repeat would
    // leave 2.
    EXPECT_EQ(decoded->points.size(), 3);
    EXPECT_EQ(decoded->createdAt().toSecsSinceEpoch(), stroke.createdAt().toSecsSinceEpoch());

    // The date is cut to whole seconds; with that restored, nothing differs.
    Stroke wholeSeconds = Stroke::fromJson(stroke.toJson()).value();
    // Both sides have lost their fraction of a second, but only the decoded one went through text,
    // so a difference here would come from the text step.
    EXPECT_EQ(*decoded, wholeSeconds);
    EXPECT_EQ(decoded->id(), stroke.id());
    EXPECT_EQ(decoded->points, stroke.points);
    EXPECT_EQ(decoded->text, stroke.text);
    // Compared as plain doubles because QPointF's own == tolerates small differences and could
    // hide lost digits.
    EXPECT_EQ(decoded->tailPoint->x(), 0.123456789012345);
    EXPECT_EQ(decoded->lineWidth, 0.30000000000000004);
    EXPECT_FALSE(decoded->height.has_value());
    // A stroke created exactly on a whole second loses nothing in the date and equals its decoded
    // copy, so the inequality is checked only when there are milliseconds to lose.
    if (stroke.createdAt().time().msec() != 0) {
        EXPECT_NE(*decoded, stroke);  // only the creation time differs
    }
}

TEST(Stroke, SevenRequiredKeysGiveAllOptionalsAbsent)
{
    const auto decoded = Stroke::fromJson(minimalObject());
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    const Stroke& s = *decoded;
    EXPECT_EQ(s.id().toString(QUuid::WithoutBraces).toUpper(), "0E4C8F3A-1B2C-4D5E-8F90-A1B2C3D4E5F6");
    EXPECT_EQ(s.createdAt(), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
    // An optional converts to true when it holds a value, whatever that value is: an empty text or
    // a width of 0 would fail here as well.
    EXPECT_FALSE(s.text || s.fontName || s.fontSize || s.isBold || s.isItalic || s.isUnderline || s.width
                 || s.height || s.blurRadius || s.blurOpacity || s.tailPoint || s.bubbleStyle || s.listType);
}

TEST(Stroke, NullOrMissingOptionalsReadAsAbsentAndUnknownKeysAreIgnored)
{
    QJsonObject object = minimalObject();
    object.insert("tailPoint", QJsonValue::Null);
    object.insert("text", QJsonValue::Null);
    object.insert("somethingNew", QJsonArray{1, 2});
    object["id"] = "0e4c8f3a-1b2c-4d5e-8f90-a1b2c3d4e5f6";  // lower case reads too
    const auto decoded = Stroke::fromJson(object);
    ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
    EXPECT_FALSE(decoded->tailPoint.has_value());
    EXPECT_FALSE(decoded->text.has_value());

    // Numbers after the second are ignored, so the 9 does no harm, while a point with just one
    // number is refused in the malformed cases below.
    object["tailPoint"] = QJsonArray{0.5, 0.75, 9};
    EXPECT_EQ(*Stroke::fromJson(object)->tailPoint, QPointF(0.5, 0.75));
}

// One way to spoil a valid stroke: damage edits the object in place, and what names the case in
// the failure message.
struct MalformedCase {
    const char* what;
    std::function<void(QJsonObject&)> damage;
};

class MalformedStroke : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedStroke, FailsWithAReason)
{
    // Starting from a valid object means that the damage is the only cause for the refusal.
    QJsonObject object = minimalObject();
    GetParam().damage(object);
    const auto decoded = Stroke::fromJson(object);
    EXPECT_FALSE(decoded.ok()) << GetParam().what;
    EXPECT_FALSE(decoded.error().isEmpty());
}

// Null counts as absent for an optional key but fails for a required one. An optional key that is
// present with the wrong type fails too, instead of being read as absent. Identifiers must have
// hyphens and no braces, although QUuid itself can parse the braced form, and tool names are
// case-sensitive: "Pen" is not "pen".
INSTANTIATE_TEST_SUITE_P(
    Forms, MalformedStroke,
    ::testing::Values(
        MalformedCase{"missing id", [](QJsonObject& o) { o.remove("id"); }},
        MalformedCase{"missing toolType", [](QJsonObject& o) { o.remove("toolType"); }},
        MalformedCase{"missing points", [](QJsonObject& o) { o.remove("points"); }},
        MalformedCase{"missing color", [](QJsonObject& o) { o.remove("color"); }},
        MalformedCase{"missing lineWidth", [](QJsonObject& o) { o.remove("lineWidth"); }},
        MalformedCase{"missing opacity", [](QJsonObject& o) { o.remove("opacity"); }},
        MalformedCase{"missing createdAt", [](QJsonObject& o) { o.remove("createdAt"); }},
        MalformedCase{"null required key", [](QJsonObject& o) { o["opacity"] = QJsonValue::Null; }},
        MalformedCase{"id not an identifier", [](QJsonObject& o) { o["id"] = "not-a-uuid"; }},
        MalformedCase{"id in braces", [](QJsonObject& o) { o["id"] = "{0E4C8F3A-1B2C-4D5E-8F90-A1B2C3D4E5F6}"; }},
        MalformedCase{"id without hyphens", [](QJsonObject& o) { o["id"] = "0E4C8F3A1B2C4D5E8F90A1B2C3D4E5F6"; }},
        MalformedCase{"id as number", [](QJsonObject& o) { o["id"] = 12; }},
        MalformedCase{"unknown tool", [](QJsonObject& o) { o["toolType"] = "Pen"; }},
        MalformedCase{"colour without alpha",
                      [](QJsonObject& o) {
                          // toObject returns a copy, so the shortened colour has to be stored back
                          // for the damage to take effect.
                          QJsonObject c = o["color"].toObject();
                          c.remove("alpha");
                          o["color"] = c;
                      }},
        MalformedCase{"point with one number", [](QJsonObject& o) { o["points"] = QJsonArray{QJsonValue(QJsonArray{0.5})}; }},
        MalformedCase{"point as object", [](QJsonObject& o) { o["points"] = QJsonArray{QJsonObject{{"x", 1}}}; }},
        MalformedCase{"points not array", [](QJsonObject& o) { o["points"] = "0.5,0.5"; }},
        MalformedCase{"lineWidth as text", [](QJsonObject& o) { o["lineWidth"] = "4"; }},
        MalformedCase{"date with fraction", [](QJsonObject& o) { o["createdAt"] = "2026-03-04T05:06:07.250Z"; }},
        MalformedCase{"date with offset", [](QJsonObject& o) { o["createdAt"] = "2026-03-04T05:06:07+01:00"; }},
        MalformedCase{"date as number", [](QJsonObject& o) { o["createdAt"] = 7.8e8; }},
        MalformedCase{"impossible date", [](QJsonObject& o) { o["createdAt"] = "2026-02-30T05:06:07Z"; }},
        MalformedCase{"text as number", [](QJsonObject& o) { o["text"] = 5; }},
        MalformedCase{"isBold as text", [](QJsonObject& o) { o["isBold"] = "true"; }},
        MalformedCase{"blurRadius as bool", [](QJsonObject& o) { o["blurRadius"] = true; }},
        MalformedCase{"tailPoint with one number", [](QJsonObject& o) { o["tailPoint"] = QJsonArray{1}; }},
        MalformedCase{"empty object", [](QJsonObject& o) { o = QJsonObject(); }}));

TEST(Stroke, EqualityIsExactOverEveryField)
{
    const QUuid id = QUuid::createUuid();
    Stroke a = Stroke::line(id, ToolType::pen, {{0.1, 0.2}}, CodableColor(), 4, 1);
    // The copy shares the identifier and creation time, so each change below is the only
    // difference. Assigning a to b again before the next change keeps it that way.
    Stroke b = a;
    EXPECT_EQ(a, b);
    // Doubles near 0.1 lie about 1.4e-17 apart, so adding 1e-15 really gives another value.
    b.points[0].rx() += 1e-15;  // QPointF's fuzzy == would call these equal
    EXPECT_NE(a, b);
    b = a;
    b.listType = "bullet";
    EXPECT_NE(a, b);
    b = a;
    // A tail at the origin is still a tail: a set point of (0, 0) must not equal an absent one.
    b.tailPoint = QPointF(0, 0);
    EXPECT_NE(a, b);
}

}  // namespace
