#pragma once

#include "Platform/ScreenGrabber.h"

class Desktop;

// The real grabber: QScreen::grabWindow(0) of the display's screen, in device
// pixels. On xcb this reads the root window over the screen's area and is
// safe on a worker thread (measured: about 20 ms for 3840×2160).
class QtScreenGrabber : public ScreenGrabber {
public:
    explicit QtScreenGrabber(Desktop* desktop = nullptr);  // nullptr: Desktop::shared()

    Job prepareGrab(DisplayID displayID) override;

private:
    Desktop* desktop_;
};
