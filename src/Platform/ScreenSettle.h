#pragma once

#include <chrono>

// A menu that closes (ours, or one a panel draws for us) leaves the windows
// it covered to repaint, and a grab made before they have shows what the menu
// left behind. This brings the screen back to what it showed before the menu
// opened: our own menus still open are closed, our own windows answer their
// expose events before it returns (no input is handled meanwhile), and other
// programs' windows get until the screen stops changing, at most `limit`.
// Off X11 it only closes the menus.
class ScreenSettle {
public:
    static void afterMenus(std::chrono::milliseconds limit = std::chrono::milliseconds(150));
};
