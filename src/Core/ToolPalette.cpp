/*
 * Builds the colour lists offered for the pen and the highlighter. Each list is a function-local
 * static, filled on the first call to its function and handed out by const reference, so callers
 * share one list instead of getting copies.
 */
#include "Core/ToolPalette.h"

#include "Core/Theme.h"

const QList<PaletteColor>& ToolPalette::pen()
{
    // C++ runs this initialiser once, even when two threads make the first call together.
    static const QList<PaletteColor> colors{
        {QStringLiteral("color_black"), QStringLiteral("Black"), Theme::Colors::black},
        {QStringLiteral("color_red"), QStringLiteral("Red"), Theme::Colors::red},
        {QStringLiteral("color_blue"), QStringLiteral("Blue"), Theme::Colors::blue},
        {QStringLiteral("color_green"), QStringLiteral("Green"), Theme::Colors::green},
        {QStringLiteral("color_orange"), QStringLiteral("Orange"), Theme::Colors::orange},
    };
    return colors;
}

const QList<PaletteColor>& ToolPalette::highlighter()
{
    // The highlighter's orange is lighter than the pen's, under the same name.
    static const QList<PaletteColor> colors{
        {QStringLiteral("color_yellow"), QStringLiteral("Yellow"), Theme::Colors::yellow},
        {QStringLiteral("color_pink"), QStringLiteral("Pink"), Theme::Colors::pink},
        {QStringLiteral("color_cyan"), QStringLiteral("Cyan"), Theme::Colors::cyan},
        {QStringLiteral("color_lime"), QStringLiteral("Lime"), QStringLiteral("#00FF00")},
        {QStringLiteral("color_orange"), QStringLiteral("Orange"), QStringLiteral("#FFA500")},
    };
    // The reference stays valid after the call because the list is static.
    return colors;
}
