#pragma once

#include <QMargins>

#include <optional>

// The frame the window manager puts around a window of ours: its title bar
// and borders, in the screen's own pixels. Themes differ widely (xfwm4's
// theme for 2x screens draws a title bar of 58 pixels and borders of 12), so
// windows sized to the screen less a guess at the frame run off it. Asked of
// the window manager once (_NET_REQUEST_FRAME_EXTENTS, for a window never
// shown); none where no window manager answers.
namespace WindowFrameExtents {

std::optional<QMargins> ofNormalWindow();

}  // namespace WindowFrameExtents
