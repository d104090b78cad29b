// How the program ends when the session does: SIGTERM right after a capture is
// closed still leaves that capture in the cache, and the program ends
// through its own teardown, log flushed.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QDir>

#include <csignal>

using namespace Journey;

namespace {

class EndingJourney : public JourneyTest {
protected:
    QStringList cachedRecords() const
    {
        return QDir(profilePath() + QStringLiteral("/.local/share/Pelloquin/Cache")).entryList({QStringLiteral("*.json")}, QDir::Files);
    }
};

}  // namespace

// Before, SIGTERM had no handler: the process died at once, and captures
// closed just before it, still being written, were lost.
TEST_F(EndingJourney, SigtermRightAfterACloseKeepsTheCapture)
{
    writePreferences(setUpDone());
    const QImage page = TestEnvironment::patternImage(1200, 800, 3);
    PictureWindow window(page, QPoint(200, 150));
    ASSERT_TRUE(window.showAndWait());
    startReadyProgram();

    ASSERT_TRUE(startCaptureByHotkey());
    const QRect area(window.pos(), page.size());
    ASSERT_TRUE(dragAndPin(area));
    window.hide();  // it lies above every managed window, the capture too
    ASSERT_TRUE(pressCapture(area)) << "pressing the capture did not give it the keyboard";
    ASSERT_TRUE(pressKeys(QStringLiteral("super+w")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Overlay closed, remaining overlays: 0")));
    ASSERT_EQ(::kill(pid_t(pid()), SIGTERM), 0);

    ASSERT_TRUE(TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 20s));
    EXPECT_EQ(program()->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program()->exitCode(), 0);
    EXPECT_EQ(cachedRecords().size(), 1);
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("Termination signal 15 received"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("App Terminating")));
    EXPECT_TRUE(log.contains(QStringLiteral("Cached screenshot: ")));

    // The next start brings it back.
    startProgram();
    ASSERT_TRUE(waitForLog(QStringLiteral("All hotkeys registered successfully"), 2));
    ASSERT_TRUE(pressKeys(QStringLiteral("super+z")));
    EXPECT_TRUE(waitForLog(QStringLiteral("Restored screenshot: ")));
}
