#pragma once

#include "Capture/CaptureResult.h"
#include "Platform/GlobalGeometry.h"

#include <QImage>

#include <functional>

class Desktop;
class PermissionManager;
class QObject;
class ScreenGrabber;

// The asynchronous way into a capture: checks the screen-recording permission
// off the GUI thread, then takes the region through the legacy engine on the
// GUI thread, whose connection to the X server the screen is read through.
class CaptureEngine {
public:
    using Completion = std::function<void(const CaptureResult<QImage>&)>;

    CaptureEngine();  // the shared permission manager, desktop and grabber
    CaptureEngine(PermissionManager& permissions, const Desktop& desktop, ScreenGrabber& grabber);
    virtual ~CaptureEngine();

    // Call on the GUI thread. Returns at once; the permission check runs on
    // the thread pool, the grab and crop on a later turn of the GUI thread's
    // event loop, and `done` is called on `context`'s thread with the image
    // or the error (permissionDenied, or the legacy engine's). Nothing is
    // called once `context` is gone.
    virtual void captureRegion(const GlobalRect& rect, DisplayID displayID, QObject* context, Completion done);
    // The display's whole frame through captureRegion().
    virtual void captureFullScreen(DisplayID displayID, QObject* context, Completion done);

private:
    PermissionManager* permissions_;
    const Desktop* desktop_;
    ScreenGrabber* grabber_;
};
