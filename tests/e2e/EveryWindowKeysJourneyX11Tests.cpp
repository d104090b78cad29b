// The main menu's keys in every window of the running program, pressed as a
// person presses them: on a capture the user pressed, in a sticky note being
// written and in the settings window, each key reaches the menu's command,
// while the keys a window handles itself stay its own.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Journey;

namespace {

class EveryWindowKeysJourney : public JourneyTest {
protected:
    // Presses `keys` and waits for the command's log line, the `count`th time.
    bool commandRuns(const QString& keys, const QString& line, int count)
    {
        return pressKeys(keys) && waitForLog(line, count, 5s);
    }
};

const QString textTool = QStringLiteral("Text tool selected for all overlays");
const QString highlighter = QStringLiteral("Highlighter selected for all overlays");
const QString pen = QStringLiteral("Pen selected for all overlays");

}  // namespace

// With the main window on the screen, and without it ("Show in Taskbar"
// off): its menu bar is then never shown, and its keys still work.
class EveryWindowKeysJourneyWith : public EveryWindowKeysJourney, public ::testing::WithParamInterface<bool> {};

TEST_P(EveryWindowKeysJourneyWith, TheMainMenuKeysWorkInEveryWindowOfTheProgram)
{
    const bool mainWindowShown = GetParam();
    QJsonObject preferences = setUpDone();
    preferences.insert("ShowInDock", mainWindowShown);
    writePreferences(preferences);
    const QImage pattern = TestEnvironment::patternImage(400, 300, 3);
    PictureWindow wallpaper(pattern, QPoint(300, 250));
    const QRect area(340, 290, 200, 150);
    ASSERT_NO_FATAL_FAILURE(pinOverWallpaper(wallpaper, pattern, area));
    if (mainWindowShown) {
        // The Tools menu of the main window is opened and closed once, so it
        // is built afresh for the capture, with the tools' submenus.
        ASSERT_TRUE(activateWindowNamed(QStringLiteral("Pelloquin"))) << "no main window";
        ASSERT_TRUE(waitForActiveWindowNamed(QStringLiteral("Pelloquin")));
        ASSERT_TRUE(pressKeys(QStringLiteral("alt+t")));
        screenshot(QStringLiteral("tools-menu"));
        ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
    }

    // On the capture: Super+T is the Tools menu's text tool, and the
    // capture's own key for the pen, Super+Alt+P, stays the capture's.
    ASSERT_TRUE(pressCapture(area)) << "pressing the capture did not give it the keyboard";
    EXPECT_TRUE(commandRuns(QStringLiteral("super+t"), textTool, 1)) << "Super+T did nothing on a capture";
    EXPECT_TRUE(commandRuns(QStringLiteral("super+alt+p"), QStringLiteral("Global Monitor: Switched to Pen"), 1));
    screenshot(QStringLiteral("capture"));

    // In a sticky note being written: the note takes the letters, the menu
    // takes Super+H, and no letter of it lands in the note.
    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("New PelloquinNote"), &why)) << why.toStdString();
    QList<Window> notes;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(notes = windowsNamed(QStringLiteral("Pelloquin Note"))).isEmpty(); }));
    const QPoint inNote = notes.first().frame.topLeft() + QPoint(110, 60);
    ASSERT_TRUE(xdotool({"mousemove", QString::number(inNote.x()), QString::number(inNote.y()), "click", "1"}));
    ASSERT_TRUE(waitForActiveWindowNamed(QStringLiteral("Pelloquin Note")));
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "milk"}));
    EXPECT_TRUE(commandRuns(QStringLiteral("super+h"), highlighter, 1)) << "Super+H did nothing in a note";
    ASSERT_TRUE(xdotool({"type", "--delay", "30", " and bread"}));
    screenshot(QStringLiteral("note"));

    // In the settings window.
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("Settings…"), &why)) << why.toStdString();
    ASSERT_TRUE(waitForActiveWindowNamed(QStringLiteral("Pelloquin Settings")));
    EXPECT_TRUE(commandRuns(QStringLiteral("super+p"), pen, 1)) << "Super+P did nothing in the settings window";
    screenshot(QStringLiteral("settings"));

    // The note kept exactly what was typed into it (a session's end keeps
    // the notes that are open).
    program()->terminate();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 20s));
    QFile kept(profilePath() + QStringLiteral("/.local/share/Pelloquin/sticky_notes_open.json"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QJsonArray open = QJsonDocument::fromJson(kept.readAll()).array();
    ASSERT_EQ(open.size(), 1);
    const QByteArray rtf = QByteArray::fromBase64(open.first().toObject().value(QStringLiteral("text")).toString().toLatin1());
    EXPECT_TRUE(rtf.contains("milk and bread")) << rtf.toStdString();
}

INSTANTIATE_TEST_SUITE_P(MainWindow, EveryWindowKeysJourneyWith, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Shown" : "Hidden"; });
