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
// Centres `window` at its present size on the pointer's screen, kept inside
// the area panels leave free with its title bar on the screen.
void centreWholeOnPointerScreen(QWidget* window);
// Moves `window`, which has just grown downwards from `previousHeight`, up
// by as much of the growth as took it past the bottom of its screen's free
// area, as far as its title bar allows. Nothing else moves it: where the
// user left it partly off the screen, to a side or below, it stays.
void keepGrowthOnScreen(QWidget* window, int previousHeight);

// The height `content` needs at `width` (wrapped labels included).
int heightForWidth(QWidget* content, int width);

// A frameless scroll area around `content`: the window shows it whole where
// the screen is large enough, and scrolls where it is not (a 2x scale on a
// small screen) instead of squeezing wrapped text into overlapping lines.
QScrollArea* scrollingContainer(QWidget* content, QWidget* parent);

// Lays `window` out as `content` in a scrolling container above `footer`,
// which holds the window's primary button and never scrolls away (none
// where `footer` is null).
void layOutWithFooter(QWidget* window, QWidget* content, QWidget* footer);

// Sizes a window laid out by layOutWithFooter to show its content whole at
// `width` (never lower than `minimumHeight`) without a scroll bar, or as tall
// as the screen allows, scrolling, where it cannot, and centres it on the
// pointer's screen. Measured with the
// style's fonts, so a window may call it again once its texts have changed.
void fitWithFooter(QWidget* window, QWidget* content, QWidget* footer, int width, int minimumHeight);
// The height such a window needs at `width` to show its content whole (the
// content and footer need not be laid out in the window yet).
int neededHeight(QWidget* window, QWidget* content, QWidget* footer, int width);

}  // namespace WindowPlacement
