#pragma once

#include <QMargins>
#include <QMarginsF>
#include <QSize>

#include <optional>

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

// A screen as a window is measured against it.
struct Screen {
    QSize visible;  // its area free of panels, in logical pixels
    double devicePixelRatio = 1.0;
};

// Where the measures come from: the desktop's screen under the pointer and
// the frame its window manager draws. Another source may take its place (a
// test sees through one how windows arrange themselves on screens other
// than its own).
class Source {
public:
    virtual ~Source() = default;
    // The screen under the pointer, else the primary screen; none without one.
    virtual std::optional<Screen> screen() const = 0;
    // The frame the window manager draws around a normal window, in the
    // screen's own pixels, where it says.
    virtual std::optional<QMargins> drawnFrame() const = 0;
    // Whether the visible area comes as Qt gives it, in whole logical pixels.
    virtual bool inWholeLogicalPixels() const = 0;
};

// Measures from `source` from now on (nullptr: the desktop again).
void useSource(const Source* source);

}  // namespace ScreenRoom
