/*
 * Turns doubles, and the points, sizes and rectangles made of them, into text. Everything goes
 * through number(), which settles the special values first, then takes the shortest scientific
 * digits and places the decimal point itself.
 */
#include "Core/SwiftText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace SwiftText {

QString number(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    // Shortest round-trip digits in scientific form, e.g. "1.2345e+02".
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    const auto ePos = text.find('e');
    const int exponent = std::stoi(text.substr(ePos + 1));
    const bool negative = text[0] == '-';
    // The digits without sign or point: 123.45 gives "1.2345e+02", so digits "12345" and exponent
    // 2.
    std::string digits;
    for (char c : text.substr(0, ePos))
        if (c >= '0' && c <= '9')
            digits += c;

    std::string out = negative ? "-" : "";
    if (exponent < -4 || exponent >= 16) {
        out += digits.substr(0, 1);
        // A single digit gets no point, so 1e16 becomes "1e+16" and 1.5e16 becomes "1.5e+16".
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
    } else if (exponent < 0) {
        // 0.00025 is "2.5e-04": three zeros go before "25".
        out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        const auto intDigits = static_cast<size_t>(exponent + 1);
        // Too few digits are padded with zeros: 1200 has digits "12" and needs four, giving
        // "1200.0". Otherwise the point falls inside them, as in "123.45".
        if (digits.size() <= intDigits)
            out += digits + std::string(intDigits - digits.size(), '0') + ".0";
        else
            out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
    }
    return QString::fromStdString(out);
}

QString point(const QPointF& p)
{
    return QStringLiteral("(%1, %2)").arg(number(p.x()), number(p.y()));
}

QString size(const QSizeF& s)
{
    return QStringLiteral("(%1, %2)").arg(number(s.width()), number(s.height()));
}

QString rect(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(number(r.x()), number(r.y()), number(r.width()), number(r.height()));
}

}  // namespace SwiftText
