#pragma once

#include <Qt>

class QWindow;

// Hands a window's move or resize to the window manager, as its own title bar
// and borders would (_NET_WM_MOVERESIZE): the window manager follows the
// pointer until the button is released, snaps and keeps the window on screen
// as it does for every other window. False when there is no window manager
// to take it; the caller then moves the window itself.
class WindowManagerGesture {
public:
    WindowManagerGesture() = delete;
    static bool startMove(QWindow* window);
    static bool startResize(QWindow* window, Qt::Edges edges);
};
