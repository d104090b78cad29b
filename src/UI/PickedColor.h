#pragma once

#include <QColor>
#include <QString>

class LanguageManager;

// A colour read off the display, as the colour picker shows and copies it:
// HEX, RGB and HSL, each on its own labelled line.
struct PickedColor {
    int r = 0;
    int g = 0;
    int b = 0;

    struct HSL {
        int h = 0;  // 0 to 359
        int s = 0;  // 0 to 100
        int l = 0;  // 0 to 100
        bool operator==(const HSL&) const = default;
    };

    // The colour's eight-bit components.
    static PickedColor fromColor(const QColor& color);
    // Hue, saturation and lightness truncated toward zero.
    static HSL rgbToHSL(int r, int g, int b);

    QString hexString() const;  // "#C89664"
    // The three lines; the copied text ends with a line feed, the HUD's not.
    QString text(LanguageManager& language, bool trailingLineFeed) const;

    bool operator==(const PickedColor&) const = default;
};
