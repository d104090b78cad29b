#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

// Colours as "#RRGGBB" text, the form the menus and sticky notes store.
namespace ColorHex {

// Never fails. Trims white space, drops every "#", then reads the leading
// hexadecimal number (white space and a 0x prefix skipped; too large for 64
// bits reads as all bits set; no number reads as 0). Only the low 24 bits
// count: red, green, blue; alpha is always 1. So "#FFF" is not expanded and
// "#FF000080" is blue.
QColor fromHex(const QString& hex);

// "#" and six upper-case hexadecimal digits; each component of the sRGB
// colour times 255, truncated toward zero; alpha dropped. An invalid colour
// gives "#000000".
QString hexString(const QColor& color);

// The scanner rule behind fromHex, for other readers of the same text.
std::uint64_t leadingHexNumber(const QString& text);

}  // namespace ColorHex
