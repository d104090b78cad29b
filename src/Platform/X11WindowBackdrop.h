#pragma once

#include <QImage>

class QWindow;

// A native window's background set to a picture at the X server: the server
// paints it the moment the window is mapped, before the program hears of the
// window's first expose, so the window never shows a blank frame, however
// long its own first paint takes.
class X11WindowBackdrop {
public:
    // Uploads `image` (device pixels, any format; opaque unless the window
    // has an alpha channel) into the middle of a picture of the window's
    // size, with a clear `margin` of device pixels around it, and makes that
    // the background of the window, which should not be mapped yet. False
    // (nothing done) off X11, or for a window of another size or depth.
    static bool set(const QImage& image, QWindow* window, int margin = 0);
    // No background again: once the window paints itself, exposures of a
    // resized or zoomed window must not flash the old picture.
    static void clear(QWindow* window);
};
