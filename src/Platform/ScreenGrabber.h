#pragma once

#include "Platform/GlobalGeometry.h"

#include <QImage>

#include <functional>

class QColor;
class QWindow;

// Reads what a display shows, as one image in device pixels (top-left origin).
// The real grabber reads the X server; tests install a FakeScreenGrabber with
// known images.
class ScreenGrabber {
public:
    // A prepared grab that returns the image, or a null image when the
    // display is gone or the grab fails. Run it on the GUI thread: the real
    // grab goes through the GUI thread's connection to the X server.
    using Job = std::function<QImage()>;

    virtual ~ScreenGrabber();

    // Called on the GUI thread: looks the display up now, so the returned job
    // grabs the display that was asked for even if the screen list changes.
    virtual Job prepareGrab(DisplayID displayID) = 0;

    // On the GUI thread: shows `image`, which a job of this grabber returned
    // (or a part of it sharing its memory), on the window's native surface at
    // once, before the window's own first paint comes to draw the same pixels.
    // False when this grabber cannot; the window then waits for that paint.
    // A window that draws its own shadow around the image is larger than it
    // by `margin` device pixels on every side: the image goes in the middle
    // and the margin is made clear until the paint draws the shadow there.
    virtual bool putOnWindow(const QImage& image, QWindow* window, int margin = 0);
    // The same for an opaque window of the image's size, with `veil` (a
    // translucent colour) laid over the whole image at the X server, as the
    // window's own paint lays it.
    virtual bool putVeiledOnWindow(const QImage& image, QWindow* window, const QColor& veil);

    // On the GUI thread, before the window is first shown: `image`, what the
    // window will paint (device pixels), becomes what the window's surface
    // shows the moment it is mapped, with a clear `margin` around it as
    // putOnWindow() makes; for a picture that is no grab of this grabber's
    // (one read back from the disk). False when this grabber cannot;
    // clearWindowBackdrop() once the window has painted.
    virtual bool setWindowBackdrop(const QImage& image, QWindow* window, int margin = 0);
    virtual void clearWindowBackdrop(QWindow* window);

    // On the GUI thread, once at start: makes ready, without holding the
    // thread, the memory the first grab and a restore's picture go through.
    virtual void prepareMemory() {}

    // Grabs at once on the calling (GUI) thread.
    QImage grabDisplay(DisplayID displayID) { return prepareGrab(displayID)(); }

    static ScreenGrabber& shared();
    // Installs `grabber` (nullptr restores the real one); returns the previous.
    static ScreenGrabber* setShared(ScreenGrabber* grabber);
};
