#pragma once

#include <QMarginsF>
#include <QSize>

// The room a framed window of ours may take: the screen under the pointer
// (else the primary screen), less its panels and the window manager's frame.
// One measure for our own windows and for the alerts' message boxes.
namespace ScreenRoom {

// What a window manager's title bar and borders take at the least, in the
// screen's own pixels, where it does not say (and in tests): window managers
// draw their frames unscaled, whatever scale the program's contents are drawn
// at, so at 2x the frame takes half as many of our logical pixels.
inline constexpr double frameAllowance = 40;  // across, and from top to bottom
inline constexpr double titleAllowance = 30;  // the part above the window

// The frame around a window on a screen at `devicePixelRatio`, in logical
// pixels: the window manager's own where it says, never less than the
// allowances above.
QMarginsF frame(double devicePixelRatio);

// In logical pixels.
QSize available();

}  // namespace ScreenRoom
