#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The program's own pictures: the application icon and one small line drawing
// per symbol name the menus and windows use ("pencil", "lock.open",
// "checkmark.circle.fill"). They are shipped with the program, so nothing
// depends on the desktop's icon theme or an emoji font.
namespace SymbolIcons {

// The application icon at every size a window, the tray or the taskbar asks for.
QIcon appIcon();
// The application icon at the sizes window managers draw (title bars,
// switchers, taskbars, at 1x and 2x), each drawn once: the icon every window
// of ours sends to the X server as it is made.
QIcon windowIcon();

// Whether a drawing of `name` ships with the program.
bool has(const QString& name);

// The drawing of `name` in its own ink, or recoloured to `tint`; a null icon
// for a name we have no drawing of. Rendered for both 1x and 2x screens.
QIcon icon(const QString& name, const QColor& tint = QColor());

// A checkable menu item's picture. Menus draw a checked item's image in place
// of the check box, so the check has to be part of the picture: the symbol
// with a green check badge when checked, the plain symbol when not.
QIcon checkable(const QString& name, bool checked);

// A menu item's colour sample: a 16-point rounded square of `hex` with a thin
// light-grey rim.
QIcon colorSwatch(const QString& hex);

// The blue of the first-run windows' feature and permission symbols.
QColor accent();

}  // namespace SymbolIcons
