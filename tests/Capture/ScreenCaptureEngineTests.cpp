#include "Capture/ScreenCaptureEngine.h"
#include "Core/Logger.h"
#include "Platform/Desktop.h"
#include "support/FakeDamageWatcher.h"
#include "Platform/ScreenGrabber.h"

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

namespace {

constexpr DisplayID kDisplay = 7;

// Every grab returns a new 64×48 picture whose first pixel carries the grab's
// number in its red channel, so a test can tell frames apart and see their order.
class CountingGrabber : public ScreenGrabber {
public:
    Job prepareGrab(DisplayID displayID) override
    {
        return [this, displayID]() -> QImage {
            if (displayID != kDisplay)
                return {};
            const int number = ++grabs;
            if (onGrab)
                onGrab(number);
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(qRgb(number % 256, 10, 20));
            return image;
        };
    }
    std::atomic<int> grabs{0};
    // Called with each grab's number, on the thread the grab runs on.
    std::function<void(int)> onGrab;
};

// Runs `step` on the GUI thread right after the grab now running: before the
// frame that grab takes can reach its handler, which is queued after it.
void whileOnItsWay(std::function<void()> step)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(step), Qt::QueuedConnection);
}

struct Frame {
    int number = 0;
    int width = 0;
    int height = 0;
    QImage::Format format = QImage::Format_Invalid;
    QThread* thread = nullptr;
};

// The engine with fake damage: every watcher it makes is kept here so the test
// can mark the display as changed.
struct Fixture {
    Desktop desktop{QList<Desktop::QtScreen>{{kDisplay, QRectF(0, 0, 64, 48), {}, 1.0, QStringLiteral("fake")}}};
    CountingGrabber grabber;
    QList<FakeDamageWatcher*> watchers;
    bool watchersStart = true;
    ScreenCaptureEngine engine{kDisplay, desktop, grabber, [this] {
                                   auto watcher = std::make_unique<FakeDamageWatcher>(watchersStart);
                                   watchers.append(watcher.get());
                                   return watcher;
                               }};
    QList<Frame> frames;

    ScreenCaptureEngine::FrameHandler recorder()
    {
        return [this](const QImage& image, int width, int height) {
            frames.append({qRed(image.pixel(0, 0)), width, height, image.format(), QThread::currentThread()});
        };
    }
};

QString logText()
{
    Logger::shared().waitForPendingWrites();
    QFile file(Logger::shared().getLogFileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

TEST(ScreenCaptureEngine, DeliversAFrameAtStartAndOneAfterEachChangeInOrderOnTheGuiThread)
{
    Fixture f;
    f.engine.start(f.recorder());
    ASSERT_TRUE(f.engine.isRunning());
    ASSERT_EQ(f.watchers.size(), 1);
    EXPECT_EQ(f.watchers[0]->watchedDisplay(), kDisplay);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return f.frames.size() == 1; }));

    for (int change = 2; change <= 4; ++change) {
        f.watchers[0]->damage();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return f.frames.size() == change; })) << change;
    }
    for (int i = 0; i < f.frames.size(); ++i) {
        EXPECT_EQ(f.frames[i].number, i + 1);
        EXPECT_EQ(f.frames[i].width, 64);
        EXPECT_EQ(f.frames[i].height, 48);
        EXPECT_EQ(f.frames[i].format, ScreenCaptureEngine::defaultPixelFormat);
        EXPECT_EQ(f.frames[i].thread, QCoreApplication::instance()->thread());
    }
    // No change, no grab: the stream only waits.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.grabber.grabs, 4);
}

TEST(ScreenCaptureEngine, ScalesAndConvertsFramesToTheRequestedOutput)
{
    Fixture f;
    f.engine.start(32, 16, QImage::Format_RGB888, f.recorder());
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return f.frames.size() == 1; }));
    EXPECT_EQ(f.frames[0].width, 32);
    EXPECT_EQ(f.frames[0].height, 16);
    EXPECT_EQ(f.frames[0].format, QImage::Format_RGB888);
    EXPECT_EQ(f.frames[0].number, 1);
}

TEST(ScreenCaptureEngine, NothingArrivesAfterStopNotEvenFramesAlreadyOnTheirWay)
{
    Fixture f;
    f.engine.start(f.recorder());
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return f.frames.size() == 1; }));

    // The second frame is grabbed, and the stream stopped before it arrives.
    f.grabber.onGrab = [&](int number) {
        if (number == 2)
            whileOnItsWay([&] { f.engine.stop(); });
    };
    f.watchers[0]->damage();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !f.engine.isRunning(); }));
    EXPECT_FALSE(f.engine.hasHandler());
    EXPECT_TRUE(TestEnvironment::staysFalseFor([&] { return f.grabber.grabs > 2 || f.frames.size() > 1; },
                                               std::chrono::milliseconds(200)))
        << "a stopped stream grabbed or delivered again";
    EXPECT_EQ(f.grabber.grabs, 2);
    EXPECT_EQ(f.frames.size(), 1);

    // The stopped stream's watcher went with it, so nothing is left to
    // report a change (it must not be touched here: it is gone).
    QCoreApplication::processEvents();
    EXPECT_EQ(f.frames.size(), 1);
    f.engine.stop();  // twice is harmless
}

TEST(ScreenCaptureEngine, ASecondStartReplacesTheFirstStreamAndItsFrames)
{
    Fixture f;
    QList<Frame> first;
    // The first stream's first frame is grabbed, and the engine started anew
    // before it arrives.
    f.grabber.onGrab = [&](int number) {
        if (number == 1)
            whileOnItsWay([&] { f.engine.start(f.recorder()); });
    };
    f.engine.start([&](const QImage& image, int, int) { first.append(Frame{qRed(image.pixel(0, 0))}); });
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return f.frames.size() == 1; }));
    ASSERT_EQ(f.watchers.size(), 2);
    // The first stream's frame was grabbed before the restart: it is neither
    // delivered to the old handler nor passed off as the new stream's.
    EXPECT_TRUE(first.isEmpty());
    EXPECT_EQ(f.frames[0].number, 2);
    // The first stream's watcher went with that stream; only the new one reports.
    f.watchers[1]->damage();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return f.frames.size() == 2; }));
    EXPECT_EQ(f.grabber.grabs, 3);
}

TEST(ScreenCaptureEngine, AStreamThatCannotStartIsLoggedAndDeliversNothing)
{
    struct Case {
        const char* what;
        DisplayID display;
        bool watcherStarts;
    };
    for (const Case& c : {Case{"no damage reports", kDisplay, false}, Case{"unknown display", 99, true}}) {
        Desktop desktop{QList<Desktop::QtScreen>{{kDisplay, QRectF(0, 0, 64, 48), {}, 1.0, QStringLiteral("fake")}}};
        CountingGrabber grabber;
        ScreenCaptureEngine engine(c.display, desktop, grabber,
                                   [&] { return std::make_unique<FakeDamageWatcher>(c.watcherStarts); });
        int frames = 0;
        engine.start([&](const QImage&, int, int) { ++frames; });
        EXPECT_FALSE(engine.isRunning()) << c.what;
        EXPECT_TRUE(engine.hasHandler()) << c.what;
        QCoreApplication::processEvents();
        EXPECT_EQ(frames, 0) << c.what;
        EXPECT_EQ(grabber.grabs, 0) << c.what;
        EXPECT_TRUE(logText().contains(
            QStringLiteral("ScreenCaptureEngine: failed to create display stream for display %1").arg(c.display)))
            << c.what;
    }
}

TEST(ScreenCaptureEngine, AnEngineLetGoOfMidFrameCallsNothing)
{
    Fixture f;
    int frames = 0;
    auto engine = std::make_unique<ScreenCaptureEngine>(kDisplay, f.desktop, f.grabber,
                                                        [] { return std::make_unique<FakeDamageWatcher>(); });
    f.grabber.onGrab = [&](int) { whileOnItsWay([&] { engine.reset(); }); };
    engine->start([&](const QImage&, int, int) { ++frames; });
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !engine; }));
    EXPECT_TRUE(TestEnvironment::staysFalseFor([&] { return f.grabber.grabs > 1 || frames > 0; }, std::chrono::milliseconds(200)))
        << "a destroyed stream grabbed or delivered";
    EXPECT_EQ(f.grabber.grabs, 1);
    EXPECT_EQ(frames, 0);
}

// The stream waits for its changes on a thread of its own, but every grab runs
// on the GUI thread: the screen is read through that thread's X connection.
TEST(ScreenCaptureEngine, EveryGrabRunsOnTheGuiThread)
{
    Fixture f;
    QList<QThread*> threads;
    f.grabber.onGrab = [&](int) { threads.append(QThread::currentThread()); };
    f.engine.start(f.recorder());
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return f.frames.size() == 1; }));
    f.watchers[0]->damage();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return f.frames.size() == 2; }));
    f.engine.stop();
    EXPECT_EQ(threads, (QList<QThread*>{QCoreApplication::instance()->thread(), QCoreApplication::instance()->thread()}));
}
