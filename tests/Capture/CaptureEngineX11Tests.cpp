// The two capture engines on a real X server: each takes what the screen
// shows, and reads it on the GUI thread, whose connection to the X server the
// grab goes through (a grab from another thread shares that connection with
// the GUI thread behind its back).
#include "Capture/CaptureEngine.h"
#include "Capture/ScreenCaptureEngine.h"
#include "Platform/DamageWatcher.h"
#include "Platform/Desktop.h"
#include "Utilities/PermissionManager.h"
#include "support/PatternWindow.h"
#include "support/RecordingScreenGrabber.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

namespace {

class CaptureEngineX11 : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(TestEnvironment::hasX11Display()) << "X11 tests need the desktop from scripts/test";
        pattern.show();
        ASSERT_TRUE(TestEnvironment::waitFor([this] { return shows(grabber.real.grabDisplay(displayID()), pattern.geometry()); }));
    }

    DisplayID displayID() const
    {
        const Desktop& desktop = Desktop::shared();
        const std::optional<DesktopScreen> screen =
            desktop.screenContaining(desktop.fromQt(QPointF(pattern.geometry().center())));
        return screen ? screen->displayID : 0;
    }

    // Whether `display` (a whole screen at the origin) shows the pattern at `where`.
    bool shows(const QImage& display, QRect where) const
    {
        return !display.isNull()
            && display.copy(where).convertToFormat(QImage::Format_RGB32)
                   == pattern.image.copy(where.translated(-pattern.geometry().topLeft()));
    }

    void expectEveryGrabOnTheGuiThread() const
    {
        const QList<QThread*> threads = grabber.threads();
        ASSERT_FALSE(threads.isEmpty());
        for (QThread* thread : threads)
            EXPECT_EQ(thread, QCoreApplication::instance()->thread()) << "a grab ran off the GUI thread";
    }

    PatternWindow pattern{QRect(200, 200, 400, 300), 3};
    RecordingScreenGrabber grabber;
};

}  // namespace

TEST_F(CaptureEngineX11, TheRegionIsTakenOnTheGuiThread)
{
    CaptureEngine engine(PermissionManager::shared(), Desktop::shared(), grabber);
    QObject context;
    const QRect area(250, 230, 200, 150);
    std::optional<CaptureResult<QImage>> result;
    engine.captureRegion(Desktop::shared().fromQt(QRectF(area)), displayID(), &context,
                         [&](const CaptureResult<QImage>& r) { result = r; });
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return result.has_value(); }));
    ASSERT_TRUE(result->ok()) << result->error().localizedDescription().toStdString();
    EXPECT_EQ(result->value().convertToFormat(QImage::Format_RGB32),
              pattern.image.copy(area.translated(-pattern.geometry().topLeft())));
    expectEveryGrabOnTheGuiThread();
}

TEST_F(CaptureEngineX11, StreamedFramesAreGrabbedOnTheGuiThread)
{
    ScreenCaptureEngine engine(displayID(), Desktop::shared(), grabber, [] { return DamageWatcher::create(); });
    QImage frame;
    engine.start([&](const QImage& image, int, int) { frame = image; });
    ASSERT_TRUE(engine.isRunning()) << "the X server should report damage";
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return shows(frame, pattern.geometry()); }))
        << "no frame showed the screen";
    // A change on the screen comes as a new frame, grabbed the same way.
    pattern.setSeed(4);
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return shows(frame, pattern.geometry()); }))
        << "the change did not arrive";
    engine.stop();
    expectEveryGrabOnTheGuiThread();
}
