/*
 * Converts between colours and their hexadecimal text, keeping no state. Reading starts in
 * fromHex, which strips the text, passes through leadingHexNumber, which gathers digits into 64
 * bits, and ends in fromHex again, which cuts the low 24 bits into three components. Writing needs
 * hexString alone.
 */
#include "Core/ColorHex.h"

#include <QRgba64>

#include <limits>

namespace ColorHex {

std::uint64_t leadingHexNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i + 1 < text.size() && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X'))
        i += 2;
    std::uint64_t value = 0;
    bool overflowed = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            break;
        // A value with its top four bits in use would lose them in the shift below, so a
        // seventeenth significant digit marks overflow; leading zeros do not.
        if (value > (std::numeric_limits<std::uint64_t>::max() >> 4))
            overflowed = true;
        value = (value << 4) | std::uint64_t(digit);
    }
    return overflowed ? std::numeric_limits<std::uint64_t>::max() : value;
}

QColor fromHex(const QString& hex)
{
    QString text = hex.trimmed();
    text.remove(u'#');
    const std::uint64_t value = leadingHexNumber(text);
    // For "#FFF" the value is 0x000FFF: red 0, green 15, blue 255.
    return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF), 255);
}

QString hexString(const QColor& color)
{
    if (!color.isValid())
        return QStringLiteral("#000000");
    // QColor keeps 16 bits per component, c16 / 65535 the component; times
    // 255 and truncated that is exactly c16 / 257 in integers, which avoids
    // a float landing just under a whole number (127.99999 → 7F).
    const QRgba64 rgb = color.toRgb().rgba64();
    const auto byte = [](quint16 c16) { return QStringLiteral("%1").arg(c16 / 257, 2, 16, QLatin1Char('0')); };
    return (u'#' + byte(rgb.red()) + byte(rgb.green()) + byte(rgb.blue())).toUpper();
}

}  // namespace ColorHex
