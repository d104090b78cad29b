/*
 * Turns a colour's eight-bit components into HEX, RGB and HSL text, working out the hex string and
 * HSL afresh from r, g and b on each call.
 */
#include "UI/PickedColor.h"

#include "Core/LanguageManager.h"

#include <algorithm>

PickedColor PickedColor::fromColor(const QColor& color)
{
    // Display pixels are eight bits a channel: read them as they are, since
    // a round trip through floating point can land a hair below the value.
    const QColor rgb = color.toRgb();
    return {rgb.red(), rgb.green(), rgb.blue()};
}

PickedColor::HSL PickedColor::rgbToHSL(int r, int g, int b)
{
    const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
    const double max = std::max({rf, gf, bf}), min = std::min({rf, gf, bf});
    const double d = max - min;
    const double l = (max + min) / 2;
    double h = 0, s = 0;
    // A grey has no spread, so its hue and saturation stay 0; the test also keeps the saturation's
    // divisor from being zero, as it would be at black or white.
    if (d != 0) {
        s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
        if (max == rf)
            h = (gf - bf) / d + (gf < bf ? 6 : 0);
        else if (max == gf)
            h = (bf - rf) / d + 2;
        else
            h = (rf - gf) / d + 4;
        // Until here h counts sixths of the circle, and the added 6 keeps it from going negative:
        // 211, 40, 100 gives -60/171 + 6 = 5.649, then 0.9415, so hue 338, with saturation 68 and
        // lightness 49.
        h /= 6;
    }
    return {int(h * 360), int(s * 100), int(l * 100)};
}

QString PickedColor::hexString() const
{
    // Each component is padded to two digits, so 5, 10, 255 gives #050AFF.
    return QStringLiteral("#%1%2%3")
        .arg(r, 2, 16, QLatin1Char('0'))
        .arg(g, 2, 16, QLatin1Char('0'))
        .arg(b, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString PickedColor::text(LanguageManager& language, bool trailingLineFeed) const
{
    const HSL hsl = rgbToHSL(r, g, b);
    const QString comma = QStringLiteral(", ");
    QString text = language.string("label_hex") + QStringLiteral("  ") + hexString() + QLatin1Char('\n')
                   + language.string("label_rgb") + QStringLiteral("  ") + QString::number(r) + comma
                   + QString::number(g) + comma + QString::number(b) + QLatin1Char('\n')
                   + language.string("label_hsl") + QLatin1Char(' ') + QString::number(hsl.h) + comma
                   + QString::number(hsl.s) + comma + QString::number(hsl.l);
    if (trailingLineFeed)
        text += QLatin1Char('\n');
    return text;
}
