#pragma once

#include "Platform/GlobalGeometry.h"

#include <QImage>

#include <chrono>
#include <functional>
#include <memory>

class DamageWatcher;
class Desktop;
class ScreenGrabber;

// Streams what one display shows: a frame whenever the display has changed,
// handed to a callback on the GUI thread.
//
// The stream runs on a thread of its own. It waits for the X server to report
// a change on the display (Damage), has the GUI thread grab the display
// through the screen grabber (whose X connection is the GUI thread's), scales
// and converts the frame itself, and waits at least frameInterval before the
// next grab, so a busy screen costs at most one grab per interval and an idle
// one none at all. The first frame comes as soon as the stream starts.
//
// Call start() and stop() on the GUI thread. Frames arrive there in the order
// they were grabbed, one callback per frame; none arrives after stop(), after
// the engine is destroyed, or from an earlier stream after a new start().
class ScreenCaptureEngine {
public:
    using FrameHandler = std::function<void(const QImage& frame, int width, int height)>;
    using WatcherFactory = std::function<std::unique_ptr<DamageWatcher>()>;

    static constexpr std::chrono::milliseconds frameInterval{33};
    // Bytes blue, green, red, alpha on the little-endian machines we run on.
    static constexpr QImage::Format defaultPixelFormat = QImage::Format_ARGB32;

    // The shared desktop and grabber, and the X server's damage reports.
    explicit ScreenCaptureEngine(DisplayID displayID);
    ScreenCaptureEngine(DisplayID displayID, const Desktop& desktop, ScreenGrabber& grabber, WatcherFactory watchers);
    ~ScreenCaptureEngine();  // stops first

    ScreenCaptureEngine(const ScreenCaptureEngine&) = delete;
    ScreenCaptureEngine& operator=(const ScreenCaptureEngine&) = delete;

    // Replaces any running stream with a new one. An output width or height of
    // 0 keeps the display's own pixel size; otherwise each frame is scaled to
    // outputWidth × outputHeight. When the display cannot be streamed (unknown
    // display, no Damage extension) the failure is logged and the handler is
    // kept but never called; the caller is not told.
    void start(int outputWidth, int outputHeight, QImage::Format pixelFormat, FrameHandler handler);
    void start(FrameHandler handler) { start(0, 0, defaultPixelFormat, std::move(handler)); }

    // Stops the stream and forgets the handler. Safe in any state.
    void stop();

    bool isRunning() const { return stream_ != nullptr; }
    bool hasHandler() const;

private:
    struct Delivery;
    class Stream;

    DisplayID displayID_;
    const Desktop* desktop_;
    ScreenGrabber* grabber_;
    WatcherFactory watchers_;
    std::shared_ptr<Delivery> delivery_;
    std::unique_ptr<Stream> stream_;
};
