#pragma once

#include "Core/PaletteColor.h"

#include <QList>

// Sticky-note colours: the five of the menus, the seven of the palette view,
// and the colour of a new note.
struct StickyNotePalette {
    StickyNotePalette() = delete;
    static inline const QString defaultHex = QStringLiteral("#FFEB3B");
    static const QList<PaletteColor>& menu();
    static const QList<PaletteColor>& extended();
};
