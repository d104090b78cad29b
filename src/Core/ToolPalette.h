#pragma once

#include "Core/PaletteColor.h"

#include <QList>

// The colours offered for pens and highlighters, in menu order.
struct ToolPalette {
    ToolPalette() = delete;
    static const QList<PaletteColor>& pen();
    static const QList<PaletteColor>& highlighter();
};
