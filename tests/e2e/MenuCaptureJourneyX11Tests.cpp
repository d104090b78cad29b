// A capture started from a menu, as a user starts one: from the tray menu
// (drawn by us over a tray host), from the main window's File menu, and by the new-capture key while a
// capture's own menu or the Tools menu is open. Each menu opens over a pinned
// capture, and the capture taken where the menu was holds exactly what the
// screen showed before the menu opened: no part of the menu, and no part of
// the pinned capture left unpainted. A delayed capture chosen from the tray
// menu gives the keyboard back to the window that had it, so the user can go
// on typing there while the seconds run.
#include "support/MenuCaptureTest.h"
#include "support/XTools.h"

#include <QLineEdit>
#include <QVBoxLayout>

using namespace Journey;

namespace {

enum class Menu { tray, file, capture, tools };

struct MenuCase {
    const char* name;
    Menu menu;
    // Under picom, over a wallpaper it paints.
    bool composited = false;
};


class MenuCaptureJourney : public MenuCaptureTest, public ::testing::WithParamInterface<MenuCase> {
protected:
    bool focusMainWindow()
    {
        return activateWindowNamed(QStringLiteral("Pelloquin")) && waitForActiveWindowNamed(QStringLiteral("Pelloquin"));
    }

    // The frame of a tall window of the program that was not there before:
    // the menu that opened.
    QRect openMenuFrame() const
    {
        for (const Window& window : windowsOf(pid()))
            if (!windowsBefore.contains(window.id) && window.frame.height() > 150)
                return window.frame;
        return {};
    }

    // Opens the case's menu and starts a capture from it; the open menu's frame.
    QRect captureFromMenu(Menu menu)
    {
        QRect frame;
        const auto menuOpens = [&] { return TestEnvironment::waitFor([&] { return !(frame = openMenuFrame()).isEmpty(); }); };
        switch (menu) {
        case Menu::tray: {
            QString why;
            frame = openTrayMenuOfProgram(&why);
            // New Capture is the first item.
            if (frame.isEmpty() || !pressKeys(QStringLiteral("Down")) || !pressKeys(QStringLiteral("Return")))
                return {};
            return frame;
        }
        case Menu::file:
            if (!focusMainWindow() || !pressKeys(QStringLiteral("alt+f")) || !menuOpens())
                return {};
            screenshot(QStringLiteral("file-menu"));
            return pressKeys(QStringLiteral("Return")) ? frame : QRect();
        case Menu::capture:
            frame = openMenuOver(QRect(pinned.center() - QPoint(200, 200), QSize(2, 2)));
            if (frame.isEmpty())
                return {};
            screenshot(QStringLiteral("capture-menu"));
            return pressKeys(QStringLiteral("super+n")) ? frame : QRect();
        case Menu::tools:
            if (!focusMainWindow() || !pressKeys(QStringLiteral("alt+t")) || !menuOpens())
                return {};
            screenshot(QStringLiteral("tools-menu"));
            return pressKeys(QStringLiteral("super+n")) ? frame : QRect();
        }
        return {};
    }

    QStringList windowsBefore;
};

}  // namespace

TEST_P(MenuCaptureJourney, TheCaptureHoldsTheScreenAsItWasBeforeTheMenuOpened)
{
    std::unique_ptr<XTools::DesktopProgram> picom;
    if (GetParam().composited) {
        TestEnvironment::runProgram(QStringLiteral("hsetroot"), {"-solid", "#3a6ea5"});
        picom = std::make_unique<XTools::DesktopProgram>(QStringLiteral("picom"),
                                                         QStringList{"--backend", "xrender", "--config", "/dev/null"});
        ASSERT_TRUE(picom->started()) << "picom is not installed";
        ASSERT_TRUE(TestEnvironment::waitFor(XTools::compositorRunning)) << "picom did not take the screen";
    }
    ASSERT_NO_FATAL_FAILURE(pinLargeCapture());
    for (const Window& window : windowsOf(pid()))
        windowsBefore << window.id;
    const QImage before = grabScreen();
    const int requests = logCount(QStringLiteral("Creating RegionSelector"));
    const QRect menu = captureFromMenu(GetParam().menu);
    ASSERT_FALSE(menu.isEmpty()) << "the menu did not open";
    ASSERT_TRUE(waitForLog(QStringLiteral("Creating RegionSelector"), requests + 1)) << "no capture started from the menu";
    // Where the menu was, with a margin on every side, short of the screen's
    // last column and row (where a drag to the edge ends).
    const QRect area =
        menu.adjusted(-10, -10, 10, 10).intersected(QRect(QPoint(0, 0), before.size()).adjusted(0, 0, -1, -1));
    expectCaptureAsBefore(area, before);
}

INSTANTIATE_TEST_SUITE_P(FromEachMenu, MenuCaptureJourney,
                         ::testing::Values(MenuCase{"TrayMenu", Menu::tray}, MenuCase{"TrayMenuUnderPicom", Menu::tray, true},
                                           MenuCase{"FileMenu", Menu::file}, MenuCase{"CaptureMenu", Menu::capture},
                                           MenuCase{"ToolsMenu", Menu::tools}),
                         [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

namespace {

// Another program's window the user types in: a line of text.
class Notebook : public QWidget {
public:
    Notebook()
    {
        setWindowTitle(QStringLiteral("Notebook"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(field);
        setGeometry(200, 600, 400, 80);
    }
    QLineEdit* field = new QLineEdit;
};

class DelayedCaptureFocusJourney : public JourneyTest {};

}  // namespace

TEST_F(DelayedCaptureFocusJourney, TheWindowThatHadTheKeyboardHasItAgainWhileTheSecondsRun)
{
    writePreferences(setUpDone());
    startReadyProgram();
    Notebook notebook;
    notebook.show();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Notebook")));
    ASSERT_TRUE(activateWindowNamed(QStringLiteral("Notebook")));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return notebook.field->hasFocus() && notebook.isActiveWindow(); }));

    // Delayed Capture (the third item), 5 seconds (the second of its submenu).
    QString why;
    ASSERT_TRUE(chooseFromTrayMenu({"Down", "Down", "Down", "Right", "Down"}, &why)) << why.toStdString();
    ASSERT_TRUE(waitForSelectionPanels());
    const QRect area(900, 300, 300, 200);
    ASSERT_TRUE(drag(area.topLeft(), area.bottomRight()));
    screenshot(QStringLiteral("counting-down"));

    // Typing goes where it went before the menu opened.
    ASSERT_TRUE(xdotool({"type", "--delay", "30", "milk"}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return notebook.field->text() == QStringLiteral("milk"); }, 3s))
        << "the notebook got \"" << notebook.field->text().toStdString() << "\" while the seconds ran";
    ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
}
