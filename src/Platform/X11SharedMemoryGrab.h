#pragma once

#include <QColor>
#include <QImage>
#include <QList>

#include <functional>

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

    // On the GUI thread: makes the segment kept for each screen that has
    // none yet, and has a thread of its own touch its pages, so neither the
    // first grab nor a restore just after the start waits for fresh memory.
    static void keepSegmentsReady(const QList<QScreen*>& screens);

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

    // Puts `image` (any format, opaque unless `depth` is 32) into `drawable`
    // at (x, y) through a kept segment that no image holds: the pixels go
    // into memory already faulted in and shared with the server, which
    // copies them once, where the same picture sent over the socket cost the
    // restore of a capture most of its time. False (nothing done) while every
    // kept segment is in use or none is large enough; the caller then sends
    // the picture the ordinary way.
    static bool putImage(const QImage& image, quint32 drawable, quint32 context, quint8 depth, int x, int y);

    // A pixmap of `image`'s size and `depth` (opaque pixels) at the server
    // over memory shared with it: the grab's own memory for a part of a grab,
    // else a kept segment that no image holds, into which the image is
    // converted. The server allocates nothing for it, where a fresh pixmap
    // of a whole screen had it fault in every page (some 30 ms for 1920x1080).
    // The memory stays the pixmap's until `release` runs, once the pixmap is
    // no longer shown. No pixmap (0) when nothing fits; the caller then
    // makes one of its own.
    struct SharedPixmap {
        quint32 pixmap = 0;
        std::function<void()> release;
    };
    static SharedPixmap sharedPixmap(const QImage& image, quint8 depth);
};
