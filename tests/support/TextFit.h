#pragma once

#include <QSize>
#include <QStringList>

class QWidget;

// Finds texts a window shows only in part: a label, button, check box or
// combo box that is narrower or lower than its own size hint asks for, or a
// wrapped label lower than its text needs at its width. Each finding names
// the widget and its text. Labels that elide on purpose (ending in "…" with
// the whole text as tooltip) are fine at any width.
namespace TextFit {

QStringList clippedTexts(const QWidget* window);

// Shows `window` and expects it to fit `room` (the screen's free area, in
// logical pixels) and to show all of its scrolling content whole, with
// nothing left to scroll and no text cut.
void expectWholeWithoutScrolling(QWidget& window, QSize room);

}  // namespace TextFit
