/*
 * Builds strokes, converts them to and from JSON and compares them exactly. line() and textLike()
 * stamp a new stroke with the current time, while fromJson() restores the stored identifier and
 * time and refuses the whole stroke at the first bad value. The optional text, number and flag
 * fields are listed in tables of key and member that drive both toJson() and fromJson(), so one
 * new row covers reading and writing. operator== names its fields by hand and has to be extended
 * separately.
 */
#include "Annotation/Stroke.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>

namespace {

// The quoted T and Z are literal letters, so the format does no conversion; a time must be turned
// to UTC before it is written with it.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'");

// QPointF's own == is fuzzy; stored points compare exactly.
bool samePoint(const QPointF& a, const QPointF& b)
{
    return a.x() == b.x() && a.y() == b.y();
}

// Gives messages such as: stroke: "points" is not an array.
QString fail(const QString& key, const QString& why)
{
    return QStringLiteral("stroke: \"%1\" %2").arg(key, why);
}

QJsonArray pointToJson(const QPointF& point)
{
    return QJsonArray{point.x(), point.y()};
}

// A point is the first two numbers of its array; extra entries are ignored.
std::optional<QPointF> pointFromJson(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    // isDouble() accepts only JSON numbers, so a coordinate written as the string "1" is refused
    // and not converted.
    if (array.size() < 2 || !array.at(0).isDouble() || !array.at(1).isDouble())
        return std::nullopt;
    return QPointF(array.at(0).toDouble(), array.at(1).toDouble());
}

// Only the canonical hyphenated form, in either case: QUuid alone would also
// take braces and other spellings.
std::optional<QUuid> uuidFromText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const QUuid id(text);
    // isNull() is true both for text that did not parse and for the valid identifier made of
    // zeros; comparing the text lets the second through.
    return id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000") ? std::nullopt
                                                                                         : std::optional(id);
}

// Whole-second internet time in UTC; a fraction of a second or an offset
// other than Z is refused, as the cache has always written it that way.
std::optional<QDateTime> dateFromText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    // The pattern checks only the shape. A date such as 2023-02-30 matches it and is caught by
    // isValid() below.
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

// The optional keys, in the order they are written.
template <typename T>
struct OptionalKey {
    const char* key;
    // A pointer to a member, so that one loop can reach the same field in whichever stroke it is
    // given.
    std::optional<T> Stroke::*field;
};

// A row here is enough for a new text field to be written and read. tailPoint has no table, as it
// is a point, and is handled on its own in both directions.
const OptionalKey<QString> kTextKeys[] = {
    {"text", &Stroke::text}, {"fontName", &Stroke::fontName}, {"bubbleStyle", &Stroke::bubbleStyle},
    {"listType", &Stroke::listType}};
const OptionalKey<double> kNumberKeys[] = {
    {"fontSize", &Stroke::fontSize}, {"width", &Stroke::width},           {"height", &Stroke::height},
    {"blurRadius", &Stroke::blurRadius}, {"blurOpacity", &Stroke::blurOpacity}};
const OptionalKey<bool> kFlagKeys[] = {
    {"isBold", &Stroke::isBold}, {"isItalic", &Stroke::isItalic}, {"isUnderline", &Stroke::isUnderline}};

// Reads one optional field. A missing key and an explicit null both leave it unset; a value that
// read() rejects fills error and returns false, and the caller must then give up the stroke.
template <typename T, typename Read>
bool readOptional(const QJsonObject& object, const OptionalKey<T>& key, Stroke& stroke, Read read, QString& error)
{
    const QJsonValue value = object.value(QLatin1String(key.key));
    if (value.isUndefined() || value.isNull()) {
        stroke.*key.field = std::nullopt;
        return true;
    }
    std::optional<T> parsed = read(value);
    if (!parsed) {
        error = fail(QLatin1String(key.key), QStringLiteral("has the wrong type"));
        return false;
    }
    stroke.*key.field = std::move(parsed);
    return true;
}

}  // namespace

// Sets the three flags to false, not unset, so toJson() writes them for a new stroke.
Stroke::Stroke() : Stroke(QUuid::createUuid(), QDateTime::currentDateTimeUtc())
{
    isBold = false;
    isItalic = false;
    isUnderline = false;
}

// Takes the identifier and time as given and sets no flags; fromJson() relies on this to keep a
// stored stroke's own values.
Stroke::Stroke(QUuid id, QDateTime createdAt) : m_id(id), m_createdAt(std::move(createdAt)) {}

// The same as the overload below with the identifier last; it only reorders the arguments.
Stroke Stroke::line(ToolType toolType, QList<QPointF> points, CodableColor color, double lineWidth, double opacity,
                    QUuid id)
{
    return line(id, toolType, std::move(points), color, lineWidth, opacity);
}

// Makes a stroke without text: the flags are set to false, and the text and size fields are not
// touched.
Stroke Stroke::line(QUuid id, ToolType toolType, QList<QPointF> points, CodableColor color, double lineWidth,
                    double opacity)
{
    Stroke stroke(id, QDateTime::currentDateTimeUtc());
    stroke.toolType = toolType;
    stroke.points = std::move(points);
    stroke.color = color;
    stroke.lineWidth = lineWidth;
    stroke.opacity = opacity;
    stroke.isBold = false;
    stroke.isItalic = false;
    stroke.isUnderline = false;
    return stroke;
}

Stroke Stroke::textLike(ToolType toolType, QPointF location, CodableColor color, QString text, QString fontName,
                        double fontSize, bool isBold, bool isItalic, bool isUnderline, std::optional<double> width,
                        std::optional<double> height, QUuid id)
{
    Stroke stroke(id, QDateTime::currentDateTimeUtc());
    stroke.toolType = toolType;
    // A text stroke has exactly one point, its location. Line width 0 and opacity 1 are fixed,
    // since toJson() writes both for every stroke and fromJson() demands them.
    stroke.points = {location};
    stroke.color = color;
    stroke.lineWidth = 0;
    stroke.opacity = 1;
    stroke.text = std::move(text);
    stroke.fontName = std::move(fontName);
    stroke.fontSize = fontSize;
    stroke.isBold = isBold;
    stroke.isItalic = isItalic;
    stroke.isUnderline = isUnderline;
    // Without a value the key is left out of the JSON and is unset again after reading.
    stroke.width = width;
    stroke.height = height;
    return stroke;
}

QJsonObject Stroke::toJson() const
{
    QJsonArray pointArray;
    for (const QPointF& point : points)
        pointArray.append(pointToJson(point));

    // These seven keys are always written, and fromJson() requires the same seven. The identifier
    // goes out in upper case, but uuidFromText() takes either case.
    QJsonObject json{
        {"id", m_id.toString(QUuid::WithoutBraces).toUpper()},
        {"toolType", ToolTypes::toJson(toolType)},
        {"points", pointArray},
        {"color", color.toJson()},
        {"lineWidth", lineWidth},
        {"opacity", opacity},
        {"createdAt", m_createdAt.toUTC().toString(kDateFormat)},
    };
    for (const auto& key : kTextKeys) {
        if (const auto& value = this->*key.field)
            json.insert(QLatin1String(key.key), *value);
    }
    for (const auto& key : kNumberKeys) {
        if (const auto& value = this->*key.field)
            json.insert(QLatin1String(key.key), *value);
    }
    for (const auto& key : kFlagKeys) {
        // Tests whether the field is set, not whether it is true: a flag that is set to false is
        // written as false, and only an unset one is left out.
        if (const auto& value = this->*key.field)
            json.insert(QLatin1String(key.key), *value);
    }
    if (tailPoint)
        json.insert(QStringLiteral("tailPoint"), pointToJson(*tailPoint));
    return json;
}

// Checks the required keys first, then each value in turn, and returns the first failure with the
// key it concerns. Keys it does not know are ignored.
Result<Stroke> Stroke::fromJson(const QJsonValue& json)
{
    using R = Result<Stroke>;
    if (!json.isObject())
        return R::failure(QStringLiteral("stroke: not an object"));
    const QJsonObject object = json.toObject();
    const auto required = [&object](const char* key) { return object.value(QLatin1String(key)); };
    for (const char* key : {"id", "toolType", "points", "color", "lineWidth", "opacity", "createdAt"}) {
        // Only absence is caught here. A null passes and fails at its own type check further down,
        // so a null id is reported as "is not an identifier" and not as missing.
        if (required(key).isUndefined())
            return R::failure(fail(QLatin1String(key), QStringLiteral("is missing")));
    }

    const QJsonValue idValue = required("id");
    const std::optional<QUuid> id = idValue.isString() ? uuidFromText(idValue.toString()) : std::nullopt;
    if (!id)
        return R::failure(fail(QStringLiteral("id"), QStringLiteral("is not an identifier")));

    const QJsonValue dateValue = required("createdAt");
    const std::optional<QDateTime> createdAt = dateValue.isString() ? dateFromText(dateValue.toString()) : std::nullopt;
    if (!createdAt)
        return R::failure(fail(QStringLiteral("createdAt"), QStringLiteral("is not a whole-second UTC date")));

    // Built only now because the identifier and time are handed to the constructor, and both had
    // to be checked first.
    Stroke stroke(*id, *createdAt);

    const Result<ToolType> toolType = ToolTypes::fromJson(required("toolType"));
    if (!toolType)
        return R::failure(QStringLiteral("stroke: ") + toolType.error());
    stroke.toolType = *toolType;

    const QJsonValue pointsValue = required("points");
    if (!pointsValue.isArray())
        return R::failure(fail(QStringLiteral("points"), QStringLiteral("is not an array")));
    // An empty array is accepted and gives a stroke without points; a single bad point refuses the
    // whole stroke.
    for (const QJsonValue& value : pointsValue.toArray()) {
        const std::optional<QPointF> point = pointFromJson(value);
        if (!point)
            return R::failure(fail(QStringLiteral("points"), QStringLiteral("holds a point without two numbers")));
        stroke.points.append(*point);
    }

    const Result<CodableColor> color = CodableColor::fromJson(required("color"));
    if (!color)
        return R::failure(QStringLiteral("stroke: ") + color.error());
    stroke.color = *color;

    // Both are required plain doubles, so they are read straight into the member without the
    // handling of unset values in readOptional().
    for (const auto& [key, field] : {std::pair{"lineWidth", &Stroke::lineWidth}, std::pair{"opacity", &Stroke::opacity}}) {
        const QJsonValue value = required(key);
        if (!value.isDouble())
            return R::failure(fail(QLatin1String(key), QStringLiteral("is not a number")));
        stroke.*field = value.toDouble();
    }

    QString error;
    for (const auto& key : kTextKeys) {
        // No conversion between types: a number under "text" is an error and not turned into a
        // string. The numbers and flags below are just as strict.
        const auto read = [](const QJsonValue& v) { return v.isString() ? std::optional(v.toString()) : std::nullopt; };
        if (!readOptional(object, key, stroke, read, error))
            return R::failure(error);
    }
    for (const auto& key : kNumberKeys) {
        const auto read = [](const QJsonValue& v) { return v.isDouble() ? std::optional(v.toDouble()) : std::nullopt; };
        if (!readOptional(object, key, stroke, read, error))
            return R::failure(error);
    }
    for (const auto& key : kFlagKeys) {
        const auto read = [](const QJsonValue& v) { return v.isBool() ? std::optional(v.toBool()) : std::nullopt; };
        if (!readOptional(object, key, stroke, read, error))
            return R::failure(error);
    }
    const QJsonValue tail = object.value(QStringLiteral("tailPoint"));
    // As with the other optional keys, null means unset; anything else has to be a valid point.
    if (!tail.isUndefined() && !tail.isNull()) {
        stroke.tailPoint = pointFromJson(tail);
        if (!stroke.tailPoint)
            return R::failure(fail(QStringLiteral("tailPoint"), QStringLiteral("is not a point")));
    }
    return stroke;
}

bool Stroke::operator==(const Stroke& other) const
{
    // With both end iterators given, std::equal also returns false when the lists differ in
    // length, so neither is read past its end.
    const bool samePoints = std::equal(points.begin(), points.end(), other.points.begin(), other.points.end(), samePoint);
    // Either both tails are unset or both are set and equal; the first test makes sure that
    // other's tail exists before it is dereferenced.
    const bool sameTail = tailPoint.has_value() == other.tailPoint.has_value()
                          && (!tailPoint || samePoint(*tailPoint, *other.tailPoint));
    // Numbers are compared exactly, without tolerance, and an unset optional differs from one set
    // to false or 0. A new field must be added here by hand, or strokes that differ only in it
    // compare equal.
    return m_id == other.m_id && toolType == other.toolType && samePoints && color == other.color
           && lineWidth == other.lineWidth && opacity == other.opacity && m_createdAt == other.m_createdAt
           && text == other.text && fontName == other.fontName && fontSize == other.fontSize
           && isBold == other.isBold && isItalic == other.isItalic && isUnderline == other.isUnderline
           && width == other.width && height == other.height && blurRadius == other.blurRadius
           && blurOpacity == other.blurOpacity && sameTail && bubbleStyle == other.bubbleStyle
           && listType == other.listType;
}
