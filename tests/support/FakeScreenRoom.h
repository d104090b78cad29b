#pragma once

#include "Platform/ScreenRoom.h"

#include <QSize>

#include <optional>

// A screen of a chosen size for the program's windows to measure their room
// against (ScreenRoom, WindowPlacement), in place of the desktop's, so a
// test sees how they arrange themselves on screens other than its own.
// Nothing says what frame a window manager draws: the allowances hold.
namespace FakeScreenRoom {

// From now on the screen's area free of panels is `visible` (in logical
// pixels) at `devicePixelRatio`; none: the desktop's screen again.
void set(std::optional<QSize> visible, double devicePixelRatio = 1.0);

}  // namespace FakeScreenRoom
