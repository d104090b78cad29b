#include "Capture/ScreenCaptureEngine.h"
#include "Platform/Desktop.h"

#include "support/TestEnvironment.h"

#include <QColor>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

bool setRootColor(const QString& color)
{
    bool ok = false;
    TestEnvironment::runProgram(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), color}, &ok);
    return ok;
}

// The frames that reach the GUI thread, with the colour at the middle of the
// screen, where the bare root window shows.
struct Recorder {
    QList<QColor> middles;

    ScreenCaptureEngine::FrameHandler handler()
    {
        return [this](const QImage& frame, int width, int height) {
            middles.append(frame.pixelColor(width / 2, height / 2));
        };
    }
    // True when no further frame arrives within `window`: the wait proves
    // that nothing was delivered, not that something was fast.
    bool staysWithout(qsizetype count, std::chrono::milliseconds window)
    {
        return !TestEnvironment::waitFor([&] { return middles.size() > count; }, window);
    }
};

}  // namespace

TEST(ScreenCaptureEngineX11, StreamsOnlyWhenTheScreenChanges)
{
    ASSERT_TRUE(TestEnvironment::hasX11Display());
    const std::optional<DesktopScreen> primary = Desktop::shared().primaryScreen();
    ASSERT_TRUE(primary);
    ASSERT_TRUE(setRootColor(QStringLiteral("#404040")));

    ScreenCaptureEngine engine(primary->displayID);
    Recorder recorder;
    engine.start(recorder.handler());
    ASSERT_TRUE(engine.isRunning()) << "the X server should report damage";
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !recorder.middles.isEmpty(); }));
    EXPECT_EQ(recorder.middles.last(), QColor(0x40, 0x40, 0x40));

    // A desktop that has just started still maps its panels for a moment;
    // once it is idle the stream must fall silent. A stream that grabbed on
    // its timer alone would never do so.
    bool silent = false;
    for (int attempt = 0; attempt < 10 && !silent; ++attempt)
        silent = recorder.staysWithout(recorder.middles.size(), std::chrono::milliseconds(1500));
    ASSERT_TRUE(silent) << recorder.middles.size() << " frames and no pause in them";
    const qsizetype settled = recorder.middles.size();

    ASSERT_TRUE(setRootColor(QStringLiteral("#2a6f3c")));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return recorder.middles.size() > settled; }));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return recorder.middles.last() == QColor(0x2a, 0x6f, 0x3c); }));

    engine.stop();
    const qsizetype stopped = recorder.middles.size();
    ASSERT_TRUE(setRootColor(QStringLiteral("#803030")));
    EXPECT_TRUE(recorder.staysWithout(stopped, std::chrono::milliseconds(1000)));
}
