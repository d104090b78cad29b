/*
 * Converts a colour between four doubles, hex text, JSON and QColor. JSON carries the components
 * as they are, while hex text holds only whole steps of 1/255 and drops alpha, so a trip through
 * hexString() and fromHex() can change a colour.
 */
#include "Annotation/CodableColor.h"

#include "Core/ColorHex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// 0.5 gives 127.5, truncated to 127, or "7F". Padding sets a minimum of two digits, not a maximum:
// 2.0 gives 510, or "1FE".
QString hexComponent(double component)
{
    const double scaled = std::trunc(component * 255.0);
    // Out-of-range components only come from hand-made colours; keep the text
    // well formed rather than printing a wrapped-around integer.
    const qint64 value = std::isfinite(scaled) && scaled > 0
                             ? qint64(std::min(scaled, double(std::numeric_limits<qint32>::max())))
                             : 0;
    return QString::number(value, 16).toUpper().rightJustified(2, u'0');
}

// On failure `out` keeps its value and `error` says why. A JSON null counts as present, so it is
// reported as not a number.
bool readComponent(const QJsonObject& object, const char* key, double& out, QString& error)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) {
        error = QStringLiteral("colour: missing key \"%1\"").arg(QLatin1String(key));
        return false;
    }
    if (!value.isDouble()) {
        error = QStringLiteral("colour: \"%1\" is not a number").arg(QLatin1String(key));
        return false;
    }
    out = value.toDouble();
    return true;
}

}  // namespace

CodableColor CodableColor::fromHex(const QString& hex)
{
    QString text = hex.trimmed();
    text.remove(u'#');
    const std::uint64_t number = ColorHex::leadingHexNumber(text);
    // The number 0xFF8000 splits into 255, 128 and 0, giving 1.0, about 0.502 and 0.
    return CodableColor(double((number >> 16) & 0xFF) / 255.0, double((number >> 8) & 0xFF) / 255.0,
                        double(number & 0xFF) / 255.0, 1.0);
}

QString CodableColor::hexString() const
{
    return u'#' + hexComponent(red) + hexComponent(green) + hexComponent(blue);
}

QColor CodableColor::qColor() const
{
    // std::clamp would let NaN through, so the finite check comes first; it also turns infinity
    // into 0, not 1.
    const auto clamp = [](double v) { return float(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0)); };
    return QColor::fromRgbF(clamp(red), clamp(green), clamp(blue), clamp(alpha));
}

QJsonObject CodableColor::toJson() const
{
    return QJsonObject{{"red", red}, {"green", green}, {"blue", blue}, {"alpha", alpha}};
}

Result<CodableColor> CodableColor::fromJson(const QJsonValue& json)
{
    if (!json.isObject())
        return Result<CodableColor>::failure(QStringLiteral("colour: not an object"));
    const QJsonObject object = json.toObject();
    CodableColor color;
    QString error;
    // Stops at the first bad key, so the error names that one alone. Alpha is required too,
    // despite its default of 1.
    if (!readComponent(object, "red", color.red, error) || !readComponent(object, "green", color.green, error)
        || !readComponent(object, "blue", color.blue, error) || !readComponent(object, "alpha", color.alpha, error))
        return Result<CodableColor>::failure(error);
    return color;
}
