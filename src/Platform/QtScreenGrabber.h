#pragma once

#include "Platform/ScreenGrabber.h"

class Desktop;

// The real grabber: the display's screen through shared memory, else
// QScreen::grabWindow(0), in device pixels. Both read the root window over the
// screen's area through the GUI thread's X connection, so a job run on any
// other thread refuses and returns a null image.
class QtScreenGrabber : public ScreenGrabber {
public:
    explicit QtScreenGrabber(Desktop* desktop = nullptr);  // nullptr: Desktop::shared()

    Job prepareGrab(DisplayID displayID) override;
    bool putOnWindow(const QImage& image, QWindow* window, int margin = 0) override;
    bool putVeiledOnWindow(const QImage& image, QWindow* window, const QColor& veil) override;
    bool setWindowBackdrop(const QImage& image, QWindow* window, int margin = 0) override;
    void clearWindowBackdrop(QWindow* window) override;
    void prepareMemory() override;

private:
    Desktop* desktop_;
};
