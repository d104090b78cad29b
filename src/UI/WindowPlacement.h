#pragma once

#include <QSize>

class QScrollArea;
class QWidget;

// Sizing and placing the first-run and information windows so that they are
// whole on any screen and at any scale.
namespace WindowPlacement {

// The room a window may take on the screen under the pointer (else the
// primary screen), leaving space for the window manager's frame.
QSize availableRoom();

// Sizes `window` to `preferred`, shrunk to the available room, and centres it
// on the pointer's screen inside the area panels leave free.
void centreOnPointerScreen(QWidget* window, QSize preferred);

// The height `content` needs at `width` (wrapped labels included).
int heightForWidth(QWidget* content, int width);

// A frameless scroll area around `content`: the window shows it whole where
// the screen is large enough, and scrolls where it is not (a 2x scale on a
// small screen) instead of squeezing wrapped text into overlapping lines.
QScrollArea* scrollingContainer(QWidget* content, QWidget* parent);

}  // namespace WindowPlacement
