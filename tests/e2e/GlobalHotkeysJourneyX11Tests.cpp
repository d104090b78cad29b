// The global hotkeys that act on the current capture, pressed while another
// program has the keyboard, as a user reaches for them: Super+L locks the
// captures against a closing click, Super+F makes them blink where they are, Super+S opens
// the save panel for the current one.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QProcess>

using namespace Journey;

namespace {

class GlobalHotkeysJourney : public JourneyTest {
protected:
    // Another program's window, given the keyboard.
    void focusAnotherProgram()
    {
        if (other_.state() == QProcess::NotRunning) {
            other_.start(QStringLiteral("xmessage"), {"-geometry", "+1300+120", "-title", "Other program", "another program"});
            ASSERT_TRUE(other_.waitForStarted()) << "xmessage is not installed";
            ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Other program")));
        }
        // A window just mapped may not be managed yet: activated once it is.
        ASSERT_TRUE(TestEnvironment::waitFor([] { return activateWindowNamed(QStringLiteral("Other program")); }));
        ASSERT_TRUE(waitForActiveWindowNamed(QStringLiteral("Other program")));
    }
    void TearDown() override
    {
        other_.kill();
        other_.waitForFinished();
        JourneyTest::TearDown();
    }

private:
    QProcess other_;
};

}  // namespace

TEST_F(GlobalHotkeysJourney, LockBlinkAndSaveTheCurrentCaptureFromAnotherProgram)
{
    writePreferences(setUpDone());  // a single click closes a capture
    const QImage pattern = TestEnvironment::patternImage(400, 300, 5);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    ASSERT_TRUE(wallpaper.showAndWait());
    startReadyProgram();
    const QRect area(350, 300, 240, 140);
    ASSERT_TRUE(startCaptureByHotkey());
    ASSERT_TRUE(dragAndPin(area));
    wallpaper.hide();
    ASSERT_TRUE(waitForPixels(area, pattern, wallpaper.pos()));

    // Super+L: the capture shows its padlock and a click no longer closes it.
    ASSERT_NO_FATAL_FAILURE(focusAnotherProgram());
    const QRect badgeCorner(area.right() - 40, area.bottom() - 40, 40, 40);
    const QImage unlockedCorner = grabScreen().copy(badgeCorner);
    ASSERT_TRUE(pressKeys(QStringLiteral("super+l")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Toggled lock on all overlays via hotkey")));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return grabScreen().copy(badgeCorner) != unlockedCorner; }))
        << "no padlock shows on the locked capture";
    screenshot(QStringLiteral("locked"));
    const int closed = logCount(QStringLiteral("Overlay closed"));
    ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(area.center().x()), QString::number(area.center().y()),
                         "click", "1"}));
    EXPECT_FALSE(waitForLog(QStringLiteral("Overlay closed"), closed + 1, 2s)) << "a click closed the locked capture";
    ASSERT_FALSE(windowCovering(area).isEmpty()) << "the locked capture is gone";

    // Super+F: the captures blink where they are (for less than a second,
    // too quick to catch on a busy machine's screen; the log says how many).
    ASSERT_NO_FATAL_FAILURE(focusAnotherProgram());
    ASSERT_TRUE(pressKeys(QStringLiteral("super+f")));
    EXPECT_TRUE(waitForLog(QStringLiteral("Find Pelloquins - blinking 1 screenshots"))) << "Super+F did not reach the capture";

    // Super+S: the save panel for the current capture; the file it saves is the capture.
    ASSERT_NO_FATAL_FAILURE(focusAnotherProgram());
    const QString panelTitle = QStringLiteral("Save Pelloquin");
    ASSERT_TRUE(pressKeys(QStringLiteral("super+s")));
    ASSERT_TRUE(waitForActiveWindowNamed(panelTitle)) << "no save panel with the keyboard after Super+S";
    screenshot(QStringLiteral("save-panel"));
    const QString path = profilePath() + QStringLiteral("/by-hotkey.png");
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+a")));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", path}));
    ASSERT_TRUE(pressKeys(QStringLiteral("Return")));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return QFile::exists(path); }, 10s)) << "nothing was saved";
    QImage saved;
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !(saved = QImage(path)).isNull(); }));
    EXPECT_EQ(saved.size(), area.size());
    EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
              pattern.copy(area.translated(-wallpaper.pos())).convertToFormat(QImage::Format_RGB32));

    // Super+L again: unlocked, the padlock goes.
    ASSERT_NO_FATAL_FAILURE(focusAnotherProgram());
    ASSERT_TRUE(pressKeys(QStringLiteral("super+l")));
    ASSERT_TRUE(waitForLog(QStringLiteral("Toggled lock on all overlays via hotkey"), 2));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return grabScreen().copy(badgeCorner) == unlockedCorner; }))
        << "the padlock stayed after the second Super+L";
}
