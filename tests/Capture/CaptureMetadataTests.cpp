/*
 * Checks the stored JSON form of a capture record in both directions. Records are written with
 * toJson, passed through real JSON text and read back with fromJson, which either yields a full
 * record or an error message. Writing drops the fraction of a second, and reading refuses missing
 * or malformed fields rather than filling in defaults. Since writing itself returns no error,
 * encodingError is the separate check for numbers that JSON has no form for.
 */
#include "Capture/CaptureMetadata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include <limits>

namespace {

// Writes and reads through JSON text, as the cache does.
Result<CaptureMetadata> throughText(const CaptureMetadata& record)
{
    // If the text did not parse, the document would be null and its object empty, so the read
    // would fail on missing keys rather than pass unnoticed.
    const QByteArray text = QJsonDocument(record.toJson()).toJson(QJsonDocument::Indented);
    return CaptureMetadata::fromJson(QJsonDocument::fromJson(text).object());
}

// A record that reads without error. The tests below change one key at a time, so a refusal can be
// traced to that key. It leaves out cropRect, the one optional field.
QJsonObject validObject()
{
    return QJsonObject{{"id", "0E4C8F3A-1B2C-4D5E-8F90-A1B2C3D4E5F6"},
                       {"captureRect", QJsonArray{QJsonArray{10, 20.5}, QJsonArray{300, 200}}},
                       {"displayID", 69733632},
                       {"timestamp", "2026-03-04T05:06:07Z"},
                       {"zoom", 1.5},
                       {"scaleFactor", 1.0},
                       {"annotations", QJsonArray{}}};
}

void expectSameRect(const GlobalRect& a, const GlobalRect& b)
{
    // Fields are compared one by one, so a failure names the coordinate, and exactly, because
    // storing must not alter them.
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
}

}  // namespace

TEST(CaptureMetadata, NewRecordHasFreshIdentityAndDefaults)
{
    // The clock is read on both sides of the construction, so the timestamp can be checked without
    // knowing its exact value.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const CaptureMetadata first(GlobalRect{1, 2, 3, 4}, 7);
    const CaptureMetadata second(GlobalRect{1, 2, 3, 4}, 7);

    EXPECT_NE(first.id, second.id);
    EXPECT_FALSE(first.id.isNull());
    EXPECT_GE(first.timestamp, before);
    EXPECT_LE(first.timestamp, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(first.zoom, 1.0);
    EXPECT_EQ(first.scaleFactor, 2.0);
    EXPECT_FALSE(first.cropRect.has_value());
    EXPECT_TRUE(first.annotations.isEmpty());
    EXPECT_EQ(first.displayID, 7u);
}

TEST(CaptureMetadata, WritesTheStoredForm)
{
    // 4294967295 is the largest unsigned 32-bit value. The zero width and negative height are
    // there to show that the rectangle is stored as given, without being normalized.
    CaptureMetadata record(QUuid("{0e4c8f3a-1b2c-4d5e-8f90-a1b2c3d4e5f6}"), GlobalRect{-10, 20.25, 0, -5}, 4294967295u,
                           QDateTime::fromString("2026-03-04T05:06:07.891Z", Qt::ISODateWithMs));
    const QJsonObject json = record.toJson();

    // The stored id is upper case without braces, although QUuid writes lower case with braces by
    // default.
    EXPECT_EQ(json["id"].toString(), "0E4C8F3A-1B2C-4D5E-8F90-A1B2C3D4E5F6");
    EXPECT_EQ(json["captureRect"], QJsonValue(QJsonArray{QJsonArray{-10, 20.25}, QJsonArray{0, -5}}));
    // Read as a double because toInt() gives its default of 0 for a number beyond the range of
    // int.
    EXPECT_EQ(json["displayID"].toDouble(), 4294967295.0);
    EXPECT_EQ(json["timestamp"].toString(), "2026-03-04T05:06:07Z");  // the fraction is dropped
    EXPECT_EQ(json["zoom"].toDouble(), 1.0);
    EXPECT_EQ(json["scaleFactor"].toDouble(), 2.0);
    EXPECT_FALSE(json.contains("cropRect"));  // left out, not null
    EXPECT_EQ(json["annotations"], QJsonValue(QJsonArray{}));
}

TEST(CaptureMetadata, RoundTripKeepsEveryFieldButTheSecondFraction)
{
    Stroke pen = Stroke::line(ToolType::pen, {{0.1, 0.2}, {0.3, 0.4}}, CodableColor(1, 0, 0, 1), 3, 0.5);
    Stroke note = Stroke::textLike(ToolType::text, {0.5, 0.5}, CodableColor(), "hello");
    CaptureMetadata record(GlobalRect{-1920, 33.5, 640.25, 480}, 42);
    record.zoom = 3.0;
    record.scaleFactor = 1.25;
    // A crop without area is still a crop: it must come back as a value, not as an absent one.
    record.cropRect = GlobalRect{1, 2, 0, 0};
    record.annotations = {pen, note};

    const Result<CaptureMetadata> read = throughText(record);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(read->id, record.id);
    expectSameRect(read->captureRect, record.captureRect);
    EXPECT_EQ(read->displayID, 42u);
    // The record was made with the current time, which may carry milliseconds, so only whole
    // seconds can be compared.
    EXPECT_EQ(read->timestamp.toSecsSinceEpoch(), record.timestamp.toSecsSinceEpoch());
    EXPECT_EQ(read->timestamp.time().msec(), 0);
    EXPECT_EQ(read->zoom, 3.0);
    EXPECT_EQ(read->scaleFactor, 1.25);
    ASSERT_TRUE(read->cropRect.has_value());
    expectSameRect(*read->cropRect, *record.cropRect);
    ASSERT_EQ(read->annotations.size(), 2);
    EXPECT_EQ(read->annotations.at(0).toJson(), pen.toJson());  // strokes keep whole seconds too
    EXPECT_EQ(read->annotations.at(1).text, std::optional<QString>("hello"));
}

TEST(CaptureMetadata, ReadsOptionalAndUnknownKeys)
{
    // A null cropRect reads the same as a missing one, and a key the reader does not know must not
    // make the record fail.
    QJsonObject nullCrop = validObject();
    nullCrop["cropRect"] = QJsonValue::Null;
    nullCrop["addedByLaterVersion"] = "ignored";
    const Result<CaptureMetadata> read = CaptureMetadata::fromJson(nullCrop);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_FALSE(read->cropRect.has_value());
    EXPECT_EQ(read->displayID, 69733632u);
    EXPECT_EQ(read->zoom, 1.5);
    expectSameRect(read->captureRect, GlobalRect{10, 20.5, 300, 200});
    EXPECT_EQ(read->timestamp, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));

    // This also guards the refusal test: if the base object were invalid, every case there would
    // be refused for the wrong reason.
    EXPECT_TRUE(CaptureMetadata::fromJson(validObject()).ok());
}

TEST(CaptureMetadata, RefusesMalformedStoredForms)
{
    const auto without = [](const char* key) {
        QJsonObject object = validObject();
        object.remove(QLatin1String(key));
        return object;
    };
    // The changed value goes into a fresh object, so no case carries over into the next.
    const auto with = [](const char* key, QJsonValue value) {
        QJsonObject object = validObject();
        object[QLatin1String(key)] = value;
        return object;
    };
    // One stroke that cannot be read refuses the whole record instead of being dropped from it.
    QJsonObject badStroke = validObject();
    badStroke["annotations"] = QJsonArray{QJsonObject{{"id", "not-a-stroke"}}};

    // 4294967296 is 2^32, one more than an unsigned 32-bit id can hold; a plain conversion would
    // wrap it to 0, so it has to be refused. Timestamps are accepted only in the form toJson
    // writes: whole seconds ending in Z.
    const struct {
        const char* what;
        QJsonValue json;
    } cases[] = {
        {"not an object", QJsonArray{}},
        {"no id", without("id")},
        {"no captureRect", without("captureRect")},
        {"no displayID", without("displayID")},
        {"no timestamp", without("timestamp")},
        {"no zoom (defaults are not applied on read)", without("zoom")},
        {"no scaleFactor", without("scaleFactor")},
        {"no annotations, even though empty would do", without("annotations")},
        {"id not a UUID", with("id", "0E4C8F3A-1B2C-4D5E-8F90")},
        {"id in braces", with("id", "{0E4C8F3A-1B2C-4D5E-8F90-A1B2C3D4E5F6}")},
        {"id a number", with("id", 5)},
        {"displayID negative", with("displayID", -1)},
        {"displayID over 32 bits", with("displayID", 4294967296.0)},
        {"displayID with a fraction", with("displayID", 1.5)},
        {"displayID as text", with("displayID", "1")},
        {"timestamp with a fraction", with("timestamp", "2026-03-04T05:06:07.5Z")},
        {"timestamp with an offset", with("timestamp", "2026-03-04T05:06:07+01:00")},
        {"zoom as text", with("zoom", "1.0")},
        {"captureRect flat", with("captureRect", QJsonArray{1, 2, 3, 4})},
        {"captureRect short", with("captureRect", QJsonArray{QJsonArray{1, 2}, QJsonArray{3}})},
        {"captureRect text", with("captureRect", QJsonArray{QJsonArray{1, 2}, QJsonArray{"3", 4}})},
        {"cropRect malformed", with("cropRect", QJsonArray{QJsonArray{1, 2}})},
        {"annotations not an array", with("annotations", QJsonObject{})},
        {"a stroke that fails", badStroke},
    };
    for (const auto& c : cases) {
        const Result<CaptureMetadata> read = CaptureMetadata::fromJson(c.json);
        EXPECT_FALSE(read.ok()) << c.what;
        // A refusal must also say something, since the message is all the caller learns about the
        // cause.
        EXPECT_FALSE(read.error().isEmpty()) << c.what;
    }
}

TEST(CaptureMetadata, ReportsNumbersThatJsonCannotHold)
{
    CaptureMetadata record(GlobalRect{0, 0, 10, 10}, 1);
    EXPECT_TRUE(record.encodingError().isEmpty());

    record.zoom = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(record.encodingError().isEmpty());
    // Each bad number is put right before the next is set, so every failure has a single cause.
    record.zoom = 1;
    record.captureRect.width = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(record.encodingError().isEmpty());
    record.captureRect.width = 10;
    // The check has to reach into the points of the strokes, not just the record's own numbers.
    record.annotations = {Stroke::line(ToolType::pen, {{std::numeric_limits<double>::infinity(), 0}})};
    EXPECT_FALSE(record.encodingError().isEmpty());
}
