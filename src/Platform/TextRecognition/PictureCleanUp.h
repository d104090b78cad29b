#pragma once

#include <QImage>

// The clean-up of a screen's picture before it is read again: its grounds
// turned into dark text on white, which the engine's layout pass sees as
// text. Light text on dark ground (terminals, editors, dark themes) is
// turned dark on light area by area, because the layout pass does not see it
// as text otherwise; so is text over a textured ground (a wallpaper, a
// translucent panel), whose grain the layout pass would otherwise take for
// marks and cut lines apart at; and a table's rules go.
class PictureCleanUp {
public:
    // A gray picture cleaned up, and what was done to it.
    struct Cleaned {
        QImage gray;
        // A textured ground was turned into ink on white.
        bool flattened = false;
        // Every dark area turned light had an even ground (see
        // turnDarkAreasLight()), or none was turned.
        bool onlyEvenGroundTurned = true;
        // Whether anything changed.
        bool changed(const QImage& original) const { return gray != original; }
    };
    // `original` (8-bit gray) cleaned up: textured ground flattened, dark
    // areas turned light and, over one even light ground, rules painted out.
    static Cleaned cleanUp(const QImage& original);

    // Turns areas of a gray picture where most pixels are dark into their
    // negative; whether any area was turned. `onlyEvenGround`, when given,
    // tells whether every area turned had an even ground (a terminal, a dark
    // panel; most of its pixels within `evenGroundSpread` of its middle
    // shade): such an area ends where its panel does, so no line runs across
    // its edge, and turned it reads just as it was.
    static bool turnDarkAreasLight(QImage& gray, bool* onlyEvenGround = nullptr);
    // Turns the parts of a gray picture whose ground is textured (a
    // wallpaper, a photograph, a translucent panel over either) into ink,
    // dark or light, dark on a plain white ground; plain parts stay as
    // they are. Whether any part was turned.
    static bool flattenTexturedGround(QImage& gray);
    // Paints the rules of a gray picture of light ground (a table's grid, a
    // line under a heading or between panels) in the ground's shade: thin
    // straight runs of ink along a row or a column, far longer than a letter
    // is high. The layout pass takes a grid of small text for a picture and
    // finds no line in it. Whether any rule was painted out.
    static bool removeRules(QImage& gray);

    // `gray` (8-bit) enlarged `factor` times (any factor above 1) with
    // bilinear sampling.
    static QImage enlarged(const QImage& gray, double factor);
};
