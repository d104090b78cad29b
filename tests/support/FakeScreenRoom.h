#pragma once

#include <QSize>

#include <optional>

// A screen of a chosen size for the program's windows to measure their room
// against (ScreenRoom, WindowPlacement) and to be placed on, so a test sees
// how they arrange themselves on screens other than its own: the offscreen
// platform's one screen takes that size and scale. Nothing says what frame a
// window manager draws: the allowances hold. Windows made before a change
// keep the scale they were made at.
namespace FakeScreenRoom {

// From now on the screen's area free of panels is `visible` (in logical
// pixels) at `devicePixelRatio`; none: the offscreen screen as it was at the
// start again.
void set(std::optional<QSize> visible, double devicePixelRatio = 1.0);

}  // namespace FakeScreenRoom
