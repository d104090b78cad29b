// A closed capture survives the program's end: after a restart the tray
// brings it back, pixel for pixel, from the encrypted cache whose key the
// desktop's keyring keeps, its image decoded ahead after the start.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

using namespace Journey;

namespace {
class RestoreJourney : public JourneyTest {};
}  // namespace

TEST_F(RestoreJourney, AClosedCaptureComesBackAfterARestart)
{
    writePreferences(setUpDone());
    const QImage pattern = TestEnvironment::patternImage(400, 300, 12);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();
    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(340, 280, 220, 160);
    ASSERT_TRUE(dragAndPin(area));
    wallpaper.hide();
    ASSERT_TRUE(waitForPixels(area, pattern, wallpaper.pos()));

    QString why;
    ASSERT_TRUE(chooseFromCaptureMenu(area, QStringLiteral("Close"), &why)) << why.toStdString();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowCovering(area).isEmpty(); })) << "Close left the capture up";
    ASSERT_TRUE(waitForLog(QStringLiteral("Cached screenshot: "))) << "the closed capture was not cached";
    stopProgram();

    startReadyProgram();
    // Its image is decoded ahead after the start, and nothing more.
    ASSERT_TRUE(waitForLog(QStringLiteral("Read ahead cached capture "))) << logText().toStdString();
    EXPECT_TRUE(windowCovering(area).isEmpty()) << "a closed capture came back by itself";
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("Restore Last Closed"), &why)) << why.toStdString();
    ASSERT_TRUE(waitForLog(QStringLiteral("Restored screenshot: "))) << "nothing was restored";
    EXPECT_TRUE(waitForPixels(area, pattern, wallpaper.pos())) << "the restored capture differs from the closed one";
    screenshot(QStringLiteral("restored"));
    EXPECT_EQ(logCount(QStringLiteral("Failed to")), 0) << logText().toStdString();
}
