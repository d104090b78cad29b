/*
 * Checks how a rectangle in global points becomes an image, first through the synchronous
 * LegacyCaptureEngine and then through CaptureEngine, which answers later through a callback. Both
 * run against a made-up desktop, a fake grabber and, for the second, a fake permission source, so
 * the expected pixels and errors are fixed in advance. The callback tests have to wait until the
 * answer or the grab has happened before they check anything. Several tests also read the shared
 * log, because some failures with the same error code differ only in the line they log.
 */
#include "Capture/CaptureEngine.h"
#include "Capture/LegacyCaptureEngine.h"
#include "Core/Logger.h"
#include "Platform/Desktop.h"
#include "support/FakePermissionSource.h"
#include "support/FakeScreenGrabber.h"
#include "Utilities/PermissionManager.h"

#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr DisplayID kRetina = 11;
constexpr DisplayID kFlat = 33;
constexpr DisplayID kBlank = 44;

// The flat screen has zero height, so it exists but has no area to capture. The blank one starts
// at x=1440, exactly where the retina display ends, and no image is set for it.
Desktop makeDesktop()
{
    return Desktop({{kRetina, QRectF(0, 0, 1440, 900), {}, 2.0, QStringLiteral("eDP-1")},
                    {kFlat, QRectF(0, 2000, 800, 0), {}, 1.0, QStringLiteral("ghost")},
                    {kBlank, QRectF(1440, 0, 800, 600), {}, 1.0, QStringLiteral("HDMI-1")}});
}

QString logText()
{
    // Lines just logged may still be waiting to be written, so the file is read only after this
    // call. A file that cannot be opened gives an empty string, which makes a contains() check for
    // a message fail.
    Logger::shared().waitForPendingWrites();
    QFile file(Logger::shared().getLogFileURL());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Grabs of the retina display return a 2880×1800 pattern; the third display
// grabs nothing, as a display unplugged mid-capture does.
struct Fixture {
    Desktop desktop = makeDesktop();
    FakeScreenGrabber grabber;
    // The size has to match the retina screen in device pixels: 1440×900 points at scale 2.0 is
    // 2880×1800.
    QImage display = TestEnvironment::patternImage(2880, 1800, 3);

    Fixture() { grabber.setImage(kRetina, display); }

    CaptureResult<QImage> legacy(const GlobalRect& rect, DisplayID id)
    {
        return LegacyCaptureEngine::captureRegion(rect, LegacyCaptureEngine::target(id, desktop, grabber));
    }
};

}  // namespace

TEST(LegacyCaptureEngine, CapturesTheRegionInDevicePixels)
{
    Fixture f;
    const CaptureResult<QImage> image = f.legacy(GlobalRect(100, 100, 200, 100), kRetina);
    ASSERT_TRUE(image.ok()) << image.error().errorDescription().toStdString();
    EXPECT_EQ(image.value().size(), QSize(400, 200));
    // Global y grows upwards while image rows grow downwards. The region's top edge is at y = 100
    // + 100 = 200, which is 900 - 200 = 700 points below the top of the screen, or row 1400 at
    // scale 2. Likewise x = 100 becomes column 200.
    EXPECT_EQ(image.value(), f.display.copy(200, 1400, 400, 200));
    EXPECT_TRUE(logText().contains(QStringLiteral(
        "Legacy capture rect conversion: points=(100.0, 100.0, 200.0, 100.0) localPixels=(200.0, 1400.0, 400.0, 200.0)"
        " clamped=(200.0, 1400.0, 400.0, 200.0) scale=(2.000, 2.000)")));

    const CaptureResult<QImage> whole = LegacyCaptureEngine::captureFullScreen(
        LegacyCaptureEngine::target(kRetina, f.desktop, f.grabber));
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(whole.value(), f.display);
}

TEST(LegacyCaptureEngine, FailsWithTheCaseThatNamesTheCause)
{
    Fixture f;
    struct Case {
        const char* what;
        GlobalRect rect;
        DisplayID display;
        CaptureError expected;
        const char* logLine;
    };
    // Each row gets past the checks of the rows that fail earlier. Half a point at scale 2 is a
    // single pixel, which is already too small, and (5000, 5000) leaves nothing after clamping.
    // The blank display spans y 300 to 900 in global points, so its rectangle is valid and only
    // the grab itself fails.
    const Case cases[] = {
        {"unknown display", {0, 0, 100, 100}, 99, CaptureError::displayNotFound,
         "Legacy capture failed: display 99 not found"},
        {"a screen without area", {0, 2000, 100, 100}, kFlat, CaptureError::captureFailedUnknown,
         "Legacy capture failed: display 33 has no area"},
        {"one pixel wide once clamped", {0, 0, 0.5, 100}, kRetina, CaptureError::legacyCaptureFailed,
         "Legacy capture failed: clamped capture rect too small"},
        {"off the display", {5000, 5000, 100, 100}, kRetina, CaptureError::legacyCaptureFailed,
         "Legacy capture failed: clamped capture rect too small"},
        {"the grab returns nothing", {1500, 400, 100, 100}, kBlank, CaptureError::legacyCaptureFailed,
         "Screen grab returned no image"},
    };
    for (const Case& c : cases) {
        const CaptureResult<QImage> image = f.legacy(c.rect, c.display);
        ASSERT_FALSE(image.ok()) << c.what;
        EXPECT_EQ(image.error(), c.expected) << c.what;
        EXPECT_TRUE(logText().contains(QString::fromLatin1(c.logLine))) << c.what;
    }
    EXPECT_EQ(f.grabber.grabCount(kRetina), 0);  // refused before reading the screen
}

TEST(LegacyCaptureEngine, ListsAtMostSixteenDisplays)
{
    QList<Desktop::QtScreen> screens;
    // Twenty screens exceed the limit; the ids run from 100 upwards so that the loop below can
    // tell that the first ones are kept, in order.
    for (int i = 0; i < 20; ++i)
        screens.append({DisplayID(100 + i), QRectF(i * 100, 0, 100, 100), {}, 1.0, QString::number(i)});
    const Desktop many(screens);
    const QList<DisplayID> ids = LegacyCaptureEngine::getAllDisplayIDs(many);
    ASSERT_EQ(ids.size(), LegacyCaptureEngine::maxDisplayCount);
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], DisplayID(100 + i));
    // Below the limit every display is listed, even the one without area; that one is refused only
    // when a capture is tried.
    EXPECT_EQ(LegacyCaptureEngine::getAllDisplayIDs(makeDesktop()), (QList<DisplayID>{kRetina, kFlat, kBlank}));
}

TEST(CaptureEngine, DeliversTheImageOnTheGuiThreadAfterCheckingPermission)
{
    Fixture f;
    FakePermissionSource permissions;
    permissions.screenRecording = true;
    PermissionManager manager(&permissions);
    CaptureEngine engine(manager, f.desktop, f.grabber);
    QObject context;

    std::optional<CaptureResult<QImage>> region;
    QThread* deliveredOn = nullptr;
    engine.captureRegion(GlobalRect(100, 100, 200, 100), kRetina, &context, [&](const CaptureResult<QImage>& r) {
        region = r;
        deliveredOn = QThread::currentThread();
    });
    // The callback must not run inside captureRegion, so callers can rely on their own code after
    // the call running first.
    EXPECT_FALSE(region) << "the capture returns before the image is taken";
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return region.has_value(); }));
    ASSERT_TRUE(region->ok());
    EXPECT_EQ(region->value(), f.display.copy(200, 1400, 400, 200));
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    // Counted before the next captures, so it covers exactly one request.
    EXPECT_EQ(permissions.screenRecordingQueries, 1);

    std::optional<CaptureResult<QImage>> full;
    engine.captureFullScreen(kRetina, &context, [&](const CaptureResult<QImage>& r) { full = r; });
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return full.has_value(); }));
    ASSERT_TRUE(full->ok());
    EXPECT_EQ(full->value().size(), QSize(2880, 1800));

    std::optional<CaptureResult<QImage>> missing;
    // An unknown display is reported through the same callback as a success, not by a missing
    // answer.
    engine.captureFullScreen(99, &context, [&](const CaptureResult<QImage>& r) { missing = r; });
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return missing.has_value(); }));
    ASSERT_FALSE(missing->ok());
    EXPECT_EQ(missing->error(), CaptureError::displayNotFound);
    EXPECT_TRUE(logText().contains(QStringLiteral("Capture completed in ")));
}

TEST(CaptureEngine, WithoutPermissionFailsAndNeverReadsTheScreen)
{
    Fixture f;
    FakePermissionSource permissions;
    permissions.screenRecording = false;
    PermissionManager manager(&permissions);
    CaptureEngine engine(manager, f.desktop, f.grabber);
    QObject context;

    std::optional<CaptureResult<QImage>> result;
    engine.captureRegion(GlobalRect(100, 100, 200, 100), kRetina, &context,
                         [&](const CaptureResult<QImage>& r) { result = r; });
    // A refusal is delivered through the callback too, so the test waits for it just as it would
    // for an image.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return result.has_value(); }));
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error(), CaptureError::permissionDenied);
    EXPECT_EQ(f.grabber.grabCount(), 0);
    EXPECT_TRUE(logText().contains(QStringLiteral("Capture denied: missing screen recording permission")));
}

TEST(CaptureEngine, CallsNothingOnceTheContextIsGone)
{
    Fixture f;
    FakePermissionSource permissions;
    permissions.screenRecording = true;
    PermissionManager manager(&permissions);
    CaptureEngine engine(manager, f.desktop, f.grabber);

    bool called = false;
    // Held by pointer so that it can be destroyed in the middle of the test, while the capture is
    // still under way.
    auto context = std::make_unique<QObject>();
    engine.captureRegion(GlobalRect(100, 100, 200, 100), kRetina, context.get(),
                         [&](const CaptureResult<QImage>&) { called = true; });
    context.reset();
    // The grab itself still happens; what the test watches is the answer.
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return f.grabber.grabCount() == 1; }));
    // An answer queued by the grab would run here. Without this step the check below could pass
    // merely because the answer had not been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}
