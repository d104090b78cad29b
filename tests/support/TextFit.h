#pragma once

#include <QSize>
#include <QStringList>

#include <string>
#include <vector>

class QWidget;

// Finds texts a window shows only in part: a label, button, check box or
// combo box that is narrower or lower than its own size hint asks for, or a
// wrapped label lower than its text needs at its width. Each finding names
// the widget and its text. Labels that elide on purpose (ending in "…" with
// the whole text as tooltip) are fine at any width.
namespace TextFit {

// A screen new users have, at a scale they use it at: 1366x768 at 2x leaves
// 683x384 logical pixels.
struct CommonScreen {
    QSize pixels;
    int scale;
    QSize logical() const { return pixels / scale; }
    std::string name() const;
};
// 1366x768 and 1920x1080, each at 1x and 2x.
const std::vector<CommonScreen>& commonScreens();

QStringList clippedTexts(const QWidget* window);

// Shows `window` and expects it to fit `room` (the screen's free area, in
// logical pixels) and to show all of its scrolling content whole, with
// nothing left to scroll and no text cut.
void expectWholeWithoutScrolling(QWidget& window, QSize room);
// The same for a window that may have no scrolling part at all: shown, it
// fits `room`, no text is cut, and any scroll area it has holds nothing
// more than it shows.
void expectWholeInRoom(QWidget& window, QSize room);

}  // namespace TextFit
