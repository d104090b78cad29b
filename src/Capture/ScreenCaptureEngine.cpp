#include "Capture/ScreenCaptureEngine.h"

#include "Core/Logger.h"
#include "Platform/DamageWatcher.h"
#include "Platform/Desktop.h"
#include "Platform/ScreenGrabber.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// The GUI thread's side of the engine: who gets frames, and which stream they
// must come from. Frame tasks hold it weakly, so a task that runs after the
// engine is gone does nothing.
struct ScreenCaptureEngine::Delivery {
    FrameHandler handler;
    quint64 generation = 0;
};

// One running stream: the watcher, the grab and the thread that joins them.
//
// The stream's thread waits for the X server's damage reports on a
// connection of its own, but the grab reads the screen through the GUI
// thread's connection, which is not to be used from another thread: each grab
// is handed to the GUI thread, and the stream's thread waits for its image
// (or for stop()) before it scales, converts and delivers it.
class ScreenCaptureEngine::Stream {
public:
    struct Settings {
        QSize outputSize;
        QImage::Format pixelFormat = defaultPixelFormat;
        quint64 generation = 0;
    };

    Stream(std::unique_ptr<DamageWatcher> watcher, ScreenGrabber::Job grab, Settings settings,
           std::weak_ptr<Delivery> delivery)
        : watcher_(std::move(watcher))
        , grab_(std::move(grab))
        , settings_(settings)
        , delivery_(std::move(delivery))
        , thread_([this] { run(); })
    {
    }

    ~Stream()
    {
        {
            std::scoped_lock lock(state_->mutex);
            state_->stopping = true;
        }
        watcher_->interrupt();
        state_->wake.notify_all();
        thread_.join();
    }

private:
    // What the stream's thread and the grabs it hands to the GUI thread
    // share; a grab still queued when the stream is gone finds it stopping.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        bool stopping = false;
        std::optional<QImage> grabbed;
    };

    void run()
    {
        using Clock = std::chrono::steady_clock;
        while (!isStopping()) {
            // Long waits are fine: stop() interrupts them.
            if (!watcher_->waitForDamage(std::chrono::seconds(1)))
                continue;
            const Clock::time_point grabbedAt = Clock::now();
            const std::optional<QImage> image = grabOnGuiThread();
            if (!image)
                break;  // stopping
            deliver(frame(*image));
            std::unique_lock lock(state_->mutex);
            state_->wake.wait_until(lock, grabbedAt + frameInterval, [this] { return state_->stopping; });
        }
    }

    bool isStopping()
    {
        std::scoped_lock lock(state_->mutex);
        return state_->stopping;
    }

    // The display's image, grabbed on the GUI thread; nothing once stopping.
    std::optional<QImage> grabOnGuiThread()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return std::nullopt;
        {
            std::scoped_lock lock(state_->mutex);
            state_->grabbed.reset();
        }
        QMetaObject::invokeMethod(
            app,
            [state = state_, grab = grab_] {
                {
                    std::scoped_lock lock(state->mutex);
                    if (state->stopping)
                        return;
                }
                QImage image = grab();
                {
                    std::scoped_lock lock(state->mutex);
                    state->grabbed = std::move(image);
                }
                state->wake.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(state_->mutex);
        state_->wake.wait(lock, [this] { return state_->stopping || state_->grabbed.has_value(); });
        if (state_->stopping)
            return std::nullopt;
        return std::move(state_->grabbed);
    }

    QImage frame(QImage image) const
    {
        if (image.isNull())
            return image;
        const QSize& output = settings_.outputSize;
        if (!output.isEmpty() && output != image.size())
            image = image.scaled(output, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (image.format() != settings_.pixelFormat) {
            // An opaque grab already holds 0xff in every alpha byte: relabel it
            // in place rather than copy the whole display.
            const bool opaqueToAlpha = image.format() == QImage::Format_RGB32
                && settings_.pixelFormat == QImage::Format_ARGB32;
            if (!(opaqueToAlpha && image.reinterpretAsFormat(settings_.pixelFormat)))
                image = image.convertToFormat(settings_.pixelFormat);
        }
        return image;
    }

    void deliver(const QImage& image) const
    {
        if (image.isNull())
            return;  // the display went away mid-grab; the next change tries again
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        const std::weak_ptr<Delivery> delivery = delivery_;
        const quint64 generation = settings_.generation;
        QMetaObject::invokeMethod(
            app,
            [delivery, generation, image] {
                const std::shared_ptr<Delivery> target = delivery.lock();
                // The handler is read now, not when the frame was grabbed, so
                // stop() drops frames still on their way.
                if (!target || target->generation != generation || !target->handler)
                    return;
                const FrameHandler handler = target->handler;
                handler(image, image.width(), image.height());
            },
            Qt::QueuedConnection);
    }

    std::unique_ptr<DamageWatcher> watcher_;
    ScreenGrabber::Job grab_;
    const Settings settings_;
    const std::weak_ptr<Delivery> delivery_;
    const std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;  // last: starts once everything above exists
};

ScreenCaptureEngine::ScreenCaptureEngine(DisplayID displayID)
    : ScreenCaptureEngine(displayID, Desktop::shared(), ScreenGrabber::shared(),
                          [] { return DamageWatcher::create(); })
{
}

ScreenCaptureEngine::ScreenCaptureEngine(DisplayID displayID, const Desktop& desktop, ScreenGrabber& grabber,
                                         WatcherFactory watchers)
    : displayID_(displayID)
    , desktop_(&desktop)
    , grabber_(&grabber)
    , watchers_(std::move(watchers))
    , delivery_(std::make_shared<Delivery>())
{
}

ScreenCaptureEngine::~ScreenCaptureEngine()
{
    stop();
}

bool ScreenCaptureEngine::hasHandler() const
{
    return bool(delivery_->handler);
}

void ScreenCaptureEngine::start(int outputWidth, int outputHeight, QImage::Format pixelFormat, FrameHandler handler)
{
    stop();
    delivery_->handler = std::move(handler);

    const bool known = desktop_->screenFor(displayID_).has_value();
    ScreenGrabber::Job grab = known ? grabber_->prepareGrab(displayID_) : ScreenGrabber::Job();
    std::unique_ptr<DamageWatcher> watcher = grab && watchers_ ? watchers_() : nullptr;
    if (!watcher || !watcher->start(displayID_)) {
        Logger::shared().error(QStringLiteral("ScreenCaptureEngine: failed to create display stream for display %1")
                                   .arg(displayID_));
        return;
    }
    Stream::Settings settings;
    if (outputWidth > 0 && outputHeight > 0)
        settings.outputSize = QSize(outputWidth, outputHeight);
    settings.pixelFormat = pixelFormat == QImage::Format_Invalid ? defaultPixelFormat : pixelFormat;
    settings.generation = delivery_->generation;
    stream_ = std::make_unique<Stream>(std::move(watcher), std::move(grab), settings, delivery_);
}

void ScreenCaptureEngine::stop()
{
    stream_.reset();  // joins the stream's thread
    delivery_->handler = nullptr;
    ++delivery_->generation;
}
