#pragma once

#include <QColor>
#include <QImage>

class QScreen;
class QWindow;

// Reads what one screen shows through a shared memory segment (the X
// server's MIT-SHM extension): the server writes the pixels straight into our
// memory instead of sending them over its socket, which took most of a
// second's tenth for a 3840×2160 screen. The memory of one grab per display
// is kept for the next once its image is let go of. A null image when the
// extension, the visual or the screen's scale does not allow it; the caller
// then grabs the ordinary way.
class X11SharedMemoryGrab {
public:
    static QImage grab(QScreen* screen);

    // Has the X server copy `image`, a grab from here or a part of one that
    // shares its memory, into the native window from its own view of that
    // memory: the window shows it at once, while its first paint, faulting in
    // a fresh backing store, takes tens of milliseconds more. False (nothing
    // done) for any other image, or a window not of the image's size in
    // device pixels or not of the screen's depth. A window with an alpha
    // channel (under a compositor) that is larger by `margin` device pixels on
    // every side takes the image in its middle through the Render extension,
    // and its margin is made clear. A valid `veil` (only for an opaque window
    // without a margin) is a translucent colour the server then lays over
    // the whole image.
    static bool putOnWindow(const QImage& image, QWindow* window, int margin = 0, const QColor& veil = QColor());
};
