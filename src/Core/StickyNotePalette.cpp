/*
 * Supplies two fixed colour lists, each built on the first call and then shared by reference for
 * the rest of the run.
 */
#include "Core/StickyNotePalette.h"

const QList<PaletteColor>& StickyNotePalette::menu()
{
    // The yellow here, as in extended(), has the same hex as defaultHex, so a new note's colour
    // can be found in either list.
    static const QList<PaletteColor> colors{
        {QStringLiteral("color_select_yellow"), QStringLiteral("Yellow"), QStringLiteral("#FFEB3B")},
        {QStringLiteral("color_select_pink"), QStringLiteral("Pink"), QStringLiteral("#FF4081")},
        {QStringLiteral("color_select_cyan"), QStringLiteral("Cyan"), QStringLiteral("#00E5FF")},
        {QStringLiteral("color_select_green"), QStringLiteral("Green"), QStringLiteral("#76FF03")},
        {QStringLiteral("color_select_white"), QStringLiteral("White"), QStringLiteral("#FFFFFF")},
    };
    return colors;
}

const QList<PaletteColor>& StickyNotePalette::extended()
{
    // The same key does not mean the same colour: Pink is #FF4081 in menu() but #F48FB1 here, and
    // Green differs too. PaletteColor's equality includes the hex, so those pairs compare unequal,
    // while Yellow and White match.
    static const QList<PaletteColor> colors{
        {QStringLiteral("color_select_yellow"), QStringLiteral("Yellow"), QStringLiteral("#FFEB3B")},
        {QStringLiteral("color_select_pink"), QStringLiteral("Pink"), QStringLiteral("#F48FB1")},
        {QStringLiteral("color_blue"), QStringLiteral("Blue"), QStringLiteral("#81D4FA")},
        {QStringLiteral("color_select_green"), QStringLiteral("Green"), QStringLiteral("#A5D6A7")},
        {QStringLiteral("color_select_white"), QStringLiteral("White"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("color_purple"), QStringLiteral("Purple"), QStringLiteral("#E1BEE7")},
        {QStringLiteral("color_orange"), QStringLiteral("Orange"), QStringLiteral("#FFCC80")},
    };
    return colors;
}
