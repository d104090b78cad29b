/*
 * Converts a capture record to JSON and back, strictly on the way in. toJson() writes whatever the
 * record holds, so encodingError() has to be asked first whether its numbers are finite.
 * fromJson() checks one field after another through the small parsers below, stops at the first
 * failure with a message naming the problem, and builds the record only once all the parts have
 * been read. Ranges of zoom, scale and rectangle sizes are not checked in either direction.
 */
#include "Capture/CaptureMetadata.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// The quoted T and Z are literal letters, so the format does no zone conversion: the time must be
// turned into UTC before it is formatted. Milliseconds are dropped, so a record read back can
// differ from the one stored by less than a second.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'");

QString fail(const QString& key, const QString& why)
{
    return QStringLiteral("capture record: \"%1\" %2").arg(key, why);
}

QJsonArray rectToJson(const GlobalRect& rect)
{
    return QJsonArray{QJsonArray{rect.x, rect.y}, QJsonArray{rect.width, rect.height}};
}

// Rejects anything but exactly two numbers, so a third element or a numeric string fails rather
// than being ignored or converted.
std::optional<std::pair<double, double>> pairFromJson(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    if (array.size() != 2 || !array.at(0).isDouble() || !array.at(1).isDouble())
        return std::nullopt;
    return std::pair{array.at(0).toDouble(), array.at(1).toDouble()};
}

// [[x, y], [width, height]] and nothing else.
std::optional<GlobalRect> rectFromJson(const QJsonValue& value)
{
    if (!value.isArray() || value.toArray().size() != 2)
        return std::nullopt;
    const auto origin = pairFromJson(value.toArray().at(0));
    const auto size = pairFromJson(value.toArray().at(1));
    if (!origin || !size)
        return std::nullopt;
    return GlobalRect{origin->first, origin->second, size->first, size->second};
}

// The pattern is needed because QUuid by itself also accepts other spellings, such as one in
// braces, and answers unreadable text with a null identifier instead of an error. Both letter
// cases are accepted, though toJson() writes upper case.
std::optional<QUuid> uuidFromText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QUuid(text);
}

std::optional<QDateTime> dateFromText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    // The pattern checks only the shape; a date such as 2024-02-30T10:00:00Z passes it and is
    // turned down by isValid().
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    return date.isValid() ? std::optional(date.toUTC()) : std::nullopt;
}

// JSON numbers are doubles; a display identifier must be a whole number that
// fits 32 unsigned bits.
std::optional<DisplayID> displayFromJson(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The range is tested before the cast, because converting a double that does not fit an
    // unsigned integer is undefined. 4294967295 passes; 4294967296, -1 and 1.5 do not, and NaN
    // fails the last test since it is unequal to itself.
    if (number < 0 || number > double(std::numeric_limits<DisplayID>::max()) || std::trunc(number) != number)
        return std::nullopt;
    return DisplayID(number);
}

bool finite(const GlobalRect& rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

// Whether every number in a JSON tree survives a write and a read.
bool allFinite(const QJsonValue& value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(), [](const QJsonValue& item) { return allFinite(item); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::all_of(object.begin(), object.end(), [](const QJsonValue& item) { return allFinite(item); });
    }
    return true;
}

}  // namespace

// The members not listed keep their defaults from the class: a fresh random identifier, the
// current UTC time, zoom 1, scale 2, no crop and no strokes.
CaptureMetadata::CaptureMetadata(GlobalRect captureRect, DisplayID displayID)
    : captureRect(captureRect)
    , displayID(displayID)
{
}

CaptureMetadata::CaptureMetadata(QUuid id, GlobalRect captureRect, DisplayID displayID, QDateTime timestamp,
                                 double zoom, double scaleFactor, std::optional<GlobalRect> cropRect,
                                 QList<Stroke> annotations)
    : id(id)
    , captureRect(captureRect)
    , displayID(displayID)
    , timestamp(std::move(timestamp))
    , zoom(zoom)
    , scaleFactor(scaleFactor)
    , cropRect(cropRect)
    , annotations(std::move(annotations))
{
}

QJsonObject CaptureMetadata::toJson() const
{
    QJsonArray strokes;
    for (const Stroke& stroke : annotations)
        strokes.append(stroke.toJson());

    // The display number is widened to qint64 because QJsonValue has no unsigned constructor; this
    // also keeps numbers above 2147483647 positive.
    QJsonObject json{
        {"id", id.toString(QUuid::WithoutBraces).toUpper()},
        {"captureRect", rectToJson(captureRect)},
        {"displayID", qint64(displayID)},
        {"timestamp", timestamp.toUTC().toString(kDateFormat)},
        {"zoom", zoom},
        {"scaleFactor", scaleFactor},
    };
    if (cropRect)
        json.insert(QStringLiteral("cropRect"), rectToJson(*cropRect));
    json.insert(QStringLiteral("annotations"), strokes);
    return json;
}

// Reports only the first problem found, in the order tested here. JSON text has no NaN or
// infinity: Qt writes null in their place, which fromJson() would then refuse as not a number.
QString CaptureMetadata::encodingError() const
{
    if (!std::isfinite(zoom))
        return fail(QStringLiteral("zoom"), QStringLiteral("is not a finite number"));
    if (!std::isfinite(scaleFactor))
        return fail(QStringLiteral("scaleFactor"), QStringLiteral("is not a finite number"));
    if (!finite(captureRect))
        return fail(QStringLiteral("captureRect"), QStringLiteral("holds a number that is not finite"));
    if (cropRect && !finite(*cropRect))
        return fail(QStringLiteral("cropRect"), QStringLiteral("holds a number that is not finite"));
    for (const Stroke& stroke : annotations) {
        // Each stroke is checked in its JSON form, so this code needs no knowledge of the stroke's
        // own fields, at the cost of serialising the strokes an extra time.
        if (!allFinite(stroke.toJson()))
            return fail(QStringLiteral("annotations"), QStringLiteral("hold a stroke with a number that is not finite"));
    }
    return {};
}

Result<CaptureMetadata> CaptureMetadata::fromJson(const QJsonValue& json)
{
    using R = Result<CaptureMetadata>;
    if (!json.isObject())
        return R::failure(QStringLiteral("capture record: not an object"));
    const QJsonObject object = json.toObject();
    // A key that is absent gives an undefined value, which fails the type tests below; that is how
    // missing and mistyped fields end in the same message.
    const auto field = [&object](const char* key) { return object.value(QLatin1String(key)); };

    const QJsonValue idValue = field("id");
    if (idValue.isUndefined())
        return R::failure(fail(QStringLiteral("id"), QStringLiteral("is missing")));
    const std::optional<QUuid> id = idValue.isString() ? uuidFromText(idValue.toString()) : std::nullopt;
    if (!id)
        return R::failure(fail(QStringLiteral("id"), QStringLiteral("is not an identifier")));

    const std::optional<GlobalRect> captureRect = rectFromJson(field("captureRect"));
    if (!captureRect)
        return R::failure(fail(QStringLiteral("captureRect"), QStringLiteral("is missing or not [[x, y], [w, h]]")));

    const std::optional<DisplayID> displayID = displayFromJson(field("displayID"));
    if (!displayID)
        return R::failure(fail(QStringLiteral("displayID"), QStringLiteral("is missing or not a 32-bit display")));

    const QJsonValue dateValue = field("timestamp");
    const std::optional<QDateTime> timestamp = dateValue.isString() ? dateFromText(dateValue.toString()) : std::nullopt;
    if (!timestamp)
        return R::failure(fail(QStringLiteral("timestamp"), QStringLiteral("is missing or not a whole-second UTC date")));

    // Both arrays share one order: index 0 is the zoom and index 1 the scale factor, as the
    // constructor call at the end expects.
    double numbers[2] = {};
    const char* numberKeys[2] = {"zoom", "scaleFactor"};
    for (int i = 0; i < 2; ++i) {
        const QJsonValue value = field(numberKeys[i]);
        if (!value.isDouble())
            return R::failure(fail(QLatin1String(numberKeys[i]), QStringLiteral("is missing or not a number")));
        numbers[i] = value.toDouble();
    }

    std::optional<GlobalRect> cropRect;
    const QJsonValue cropValue = field("cropRect");
    // Only an absent or null crop means none; a malformed one fails the whole record instead of
    // being dropped silently.
    if (!cropValue.isUndefined() && !cropValue.isNull()) {
        cropRect = rectFromJson(cropValue);
        if (!cropRect)
            return R::failure(fail(QStringLiteral("cropRect"), QStringLiteral("is not [[x, y], [w, h]]")));
    }

    const QJsonValue strokesValue = field("annotations");
    if (!strokesValue.isArray())
        return R::failure(fail(QStringLiteral("annotations"), QStringLiteral("is missing or not an array")));
    QList<Stroke> annotations;
    // A single unreadable stroke fails the record, so no capture is loaded with part of its
    // drawing gone. Array order is kept, which preserves the oldest-first order.
    for (const QJsonValue& value : strokesValue.toArray()) {
        Result<Stroke> stroke = Stroke::fromJson(value);
        if (!stroke)
            return R::failure(QStringLiteral("capture record: ") + stroke.error());
        annotations.append(std::move(stroke).value());
    }

    // The optionals can be dereferenced here because each empty one has already returned a
    // failure; cropRect is passed on as an optional, since it may rightly be empty.
    return CaptureMetadata(*id, *captureRect, *displayID, *timestamp, numbers[0], numbers[1], cropRect,
                           std::move(annotations));
}
