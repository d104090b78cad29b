#pragma once

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "Core/Result.h"

// An RGBA colour stored as four unchecked doubles. It is what every stroke
// carries and what the capture cache writes, so the components are kept
// exactly as given: no clamping, and equality is exact.
struct CodableColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    CodableColor() = default;
    CodableColor(double red, double green, double blue, double alpha = 1.0)
        : red(red), green(green), blue(blue), alpha(alpha) {}

    // Never fails: text without a leading hexadecimal number reads as opaque
    // black. Only the low 24 bits of the number count; alpha is always 1.
    static CodableColor fromHex(const QString& hex);

    // "#RRGGBB" in upper case, each component times 255 truncated toward zero.
    QString hexString() const;

    // The colour to draw with. Components outside 0..1 are clamped here only.
    QColor qColor() const;
    QColor cgColor() const { return qColor(); }
    QColor nsColor() const { return qColor(); }

    QJsonObject toJson() const;
    static Result<CodableColor> fromJson(const QJsonValue& json);

    bool operator==(const CodableColor&) const = default;
};
