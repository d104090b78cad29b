// The main window and its menu bar on a real desktop, used by keyboard and
// pointer as a person does: the taskbar switch, each of the eight menus, the
// Tools menu with and without a capture, stacking, dragging and spreading
// three captures, hiding and showing them, and Edit on a capture's text box.
// The program's delegate runs in this process, so the switch can be turned
// as the settings window's checkbox turns it and the menus can be inspected
// while they are open.
#include "App/AppDelegate.h"

#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"
#include "Overlay/OverlayTextField.h"
#include "Overlay/OverlayWindow.h"
#include "Platform/Desktop.h"
#include "support/ScriptedAlert.h"
#include "UI/MainWindow.h"
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QKeyEvent>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

using namespace Journey;
using namespace std::chrono_literals;

namespace {

class MainMenuJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestEnvironment::hasX11Display());
        AppSettings& settings = AppSettings::shared();
        settings.setAutoCopyEnabled(false);
        settings.setAutoSaveEnabled(false);
        settings.setPlaySoundsEnabled(false);
        settings.setShowInDock(false);
        delegate = std::make_unique<AppDelegate>();
        delegate->isOnboardingComplete = true;
    }

    void TearDown() override
    {
        for (OverlayWindow* overlay : delegate->registeredOverlays())
            delete overlay;
        delegate.reset();
    }

    QString mainWindowId() const
    {
        const QList<Window> windows = windowsNamed(QStringLiteral("Pelloquin"));
        return windows.isEmpty() ? QString() : windows.first().id;
    }

    // Gives the keyboard to the main window, as a click on its taskbar entry
    // does. Asked once the window manager shows it: a window just put back
    // (after Hide, or turned on in the settings) is not yet its to activate,
    // and a request sent then is dropped.
    bool focusMainWindow()
    {
        if (!delegate->mainWindow())
            return false;
        const QString id = QString::number(delegate->mainWindow()->winId());
        return TestEnvironment::waitFor([&] { return mainWindowId() == id; }) &&
               xdotool({"windowactivate", "--sync", id}) &&
               TestEnvironment::waitFor([&] { return QApplication::activeWindow() == delegate->mainWindow(); });
    }

    // Opens a top-level menu with Alt and its letter; the open menu, or null.
    QMenu* openMenu(const QString& letter)
    {
        if (!focusMainWindow() || !pressKeys(QStringLiteral("alt+") + letter))
            return nullptr;
        TestEnvironment::waitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; });
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    bool closeMenus()
    {
        for (int i = 0; i < 4 && QApplication::activePopupWidget(); ++i)
            xdotool({"key", "Escape"});
        // One more leaves the menu bar's keyboard mode, where the menu title stays highlighted.
        xdotool({"key", "Escape"});
        return TestEnvironment::waitFor([] { return QApplication::activePopupWidget() == nullptr; });
    }

    // Opens a menu and chooses the item `upPresses` from its end.
    bool choose(const QString& letter, int upPresses)
    {
        if (!openMenu(letter))
            return false;
        QStringList keys{"key"};
        for (int i = 0; i < upPresses; ++i)
            keys << "Up";
        keys << "Return";
        return xdotool(keys) && TestEnvironment::waitFor([] { return QApplication::activePopupWidget() == nullptr; });
    }

    OverlayWindow* pin(QRect qtRect, int seed)
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const GlobalRect rect(qtRect.x() - screen.x(), screen.bottom() + 1 - qtRect.bottom() - 1, qtRect.width(), qtRect.height());
        const QList<OverlayWindow*> before = delegate->registeredOverlays();
        delegate->handleCaptureComplete(TestEnvironment::patternImage(qtRect.width(), qtRect.height(), seed), rect,
                                        Desktop::shared().primaryScreen()->displayID);
        for (OverlayWindow* overlay : delegate->registeredOverlays())
            if (!before.contains(overlay))
                return overlay;
        return nullptr;
    }

    void screenshot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("PELLOQUIN_JOURNEY_SHOTS");
        if (!folder.isEmpty() && QDir().mkpath(folder))
            grabScreen().save(folder + QStringLiteral("/main-menu-") + name + QStringLiteral(".png"));
    }

    std::unique_ptr<AppDelegate> delegate;
};

QPoint topLeft(OverlayWindow* overlay)
{
    return overlay->frameGeometry().topLeft();
}

}  // namespace

TEST_F(MainMenuJourney, TheMenuBarDrivesTheCaptures)
{
    // The switch on, off and on: the main window comes and goes.
    delegate->toggleShowInDock();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Pelloquin"))) << "no main window after switching it on";
    delegate->toggleShowInDock();
    EXPECT_TRUE(TestEnvironment::waitFor([] { return windowsNamed(QStringLiteral("Pelloquin")).isEmpty(); }))
        << "the main window stayed after switching it off";
    delegate->toggleShowInDock();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Pelloquin")));
    screenshot(QStringLiteral("window"));

    // Each of the eight menus opens from the keyboard.
    const QStringList letters{"p", "f", "e", "v", "t", "w", "s", "h"};
    const QList<QAction*> tops = delegate->mainWindow()->menuBar()->actions();
    for (int i = 0; i < letters.size(); ++i) {
        QMenu* menu = openMenu(letters.at(i));
        EXPECT_EQ(menu, tops.at(i)->menu()) << "Alt+" << letters.at(i).toStdString() << " did not open its menu";
        if (i == 1)
            screenshot(QStringLiteral("file-menu"));
        ASSERT_TRUE(closeMenus());
    }

    // Without a capture the Tools menu offers only Move.
    QMenu* tools = openMenu(QStringLiteral("t"));
    ASSERT_NE(tools, nullptr);
    for (QAction* action : tools->actions()) {
        if (!action->isSeparator()) {
            EXPECT_EQ(action->isEnabled(), action->property("selector") == "selectMoveTool") << action->text().toStdString();
        }
    }
    ASSERT_TRUE(closeMenus());

    QList<OverlayWindow*> captures{pin(QRect(80, 90, 200, 150), 1), pin(QRect(420, 140, 200, 150), 2),
                                   pin(QRect(760, 200, 200, 150), 3)};
    for (OverlayWindow* capture : captures)
        ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowsOf(QCoreApplication::applicationPid()).size() >= 4; }));
    QHash<OverlayWindow*, QPoint> before;
    for (OverlayWindow* capture : captures)
        before.insert(capture, topLeft(capture));

    tools = openMenu(QStringLiteral("t"));
    ASSERT_NE(tools, nullptr);
    for (QAction* action : tools->actions()) {
        if (!action->isSeparator()) {
            EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        }
    }
    screenshot(QStringLiteral("tools-menu"));
    ASSERT_TRUE(closeMenus());

    // Window > Group All: a cascade, 20 pixels right and down per capture.
    ASSERT_TRUE(choose(QStringLiteral("w"), 2));
    const QList<OverlayWindow*> order = delegate->registeredOverlays();
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        const QPoint first = topLeft(order.first());
        for (int i = 0; i < order.size(); ++i)
            if (topLeft(order.at(i)) != first + QPoint(20 * i, 20 * i))
                return false;
        return delegate->areScreenshotsStacked;
    })) << "the captures were not stacked";
    QHash<OverlayWindow*, QPoint> stacked;
    for (OverlayWindow* capture : captures)
        stacked.insert(capture, topLeft(capture));
    screenshot(QStringLiteral("stacked"));

    // Dragging the front capture carries the whole stack.
    const QPoint drag(90, 60);
    OverlayWindow* front = order.last();
    const QPoint grip = front->frameGeometry().center();
    ASSERT_TRUE(Journey::drag(grip, grip + drag, 12));
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        for (OverlayWindow* capture : captures)
            if (topLeft(capture) != stacked[capture] + drag)
                return false;
        return true;
    })) << "the stack did not follow the drag";

    // Window > Ungroup All: every capture at its place before stacking plus the drag.
    ASSERT_TRUE(choose(QStringLiteral("w"), 1));
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        for (OverlayWindow* capture : captures)
            if (topLeft(capture) != before[capture] + drag)
                return false;
        return true;
    })) << "the captures did not spread out to their places plus the drag";
    screenshot(QStringLiteral("spread"));

    // View > Hide All, then View > Unhide All.
    ASSERT_TRUE(choose(QStringLiteral("v"), 2));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowsOf(QCoreApplication::applicationPid()).size() == 1; }))
        << "captures still shown after Hide All";
    ASSERT_TRUE(choose(QStringLiteral("v"), 1));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowsOf(QCoreApplication::applicationPid()).size() == 4; }))
        << "captures not shown again after Unhide All";

    // A capture's text box: the text tool by its key from the menu bar, a
    // click on the capture, typing, then Edit's Select All, Copy and Paste.
    ASSERT_TRUE(focusMainWindow());
    ASSERT_TRUE(pressKeys(QStringLiteral("super+t")));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return captures.first()->currentTool() == ToolType::text; }))
        << "the text tool's key did not reach the captures";
    const QPoint inside = captures.first()->frameGeometry().center();
    ASSERT_TRUE(xdotool({"mousemove", QString::number(inside.x()), QString::number(inside.y()), "click", "1"}));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return captures.first()->activeTextField() != nullptr; }));
    OverlayTextField* field = captures.first()->activeTextField();
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "abc"}));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return field->toPlainText() == "abc"; })) << field->toPlainText().toStdString();

    ASSERT_TRUE(choose(QStringLiteral("e"), 1));  // Select All
    ASSERT_TRUE(choose(QStringLiteral("e"), 3));  // Copy
    EXPECT_TRUE(TestEnvironment::waitFor([] { return clipboardText() == "abc"; })) << "Edit > Copy left: " << clipboardText().toStdString();

    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard"});
    ASSERT_TRUE(xclip.waitForStarted());
    xclip.write("xyz");
    xclip.closeWriteChannel();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return xclip.state() == QProcess::NotRunning; }));
    ASSERT_TRUE(TestEnvironment::waitFor([] { return clipboardText() == "xyz"; }));
    ASSERT_TRUE(choose(QStringLiteral("e"), 2));  // Paste over the selection
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return field && field->toPlainText() == "xyz"; }))
        << "Edit > Paste left: " << (field ? field->toPlainText().toStdString() : std::string("no field"));
    screenshot(QStringLiteral("text-box"));
}

// Hide Others minimises another program's window and Show All brings it back;
// closing the main window asks before quitting, and Cancel keeps everything.
TEST_F(MainMenuJourney, HideOthersShowAllAndClosingTheWindow)
{
    QProcess other;
    other.start(QStringLiteral("xmessage"), {"-title", "otherprogram", "-geometry", "+1200+600", "another program"});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("otherprogram")));

    delegate->toggleShowInDock();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Pelloquin")));
    ASSERT_TRUE(choose(QStringLiteral("p"), 3));  // Hide Others
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return windowsNamed(QStringLiteral("otherprogram")).isEmpty(); }))
        << "the other program's window stayed";
    EXPECT_FALSE(windowsNamed(QStringLiteral("Pelloquin")).isEmpty()) << "our own window was hidden too";
    ASSERT_TRUE(choose(QStringLiteral("p"), 2));  // Show All
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !windowsNamed(QStringLiteral("otherprogram")).isEmpty(); }))
        << "Show All did not bring the other program back";
    other.kill();
    other.waitForFinished();

    // Minimised by its key and brought back, the window is where it was.
    ASSERT_TRUE(focusMainWindow());
    const QRect placed = windowsNamed(QStringLiteral("Pelloquin")).first().frame;
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+m")));
    ASSERT_TRUE(TestEnvironment::waitFor([] { return windowsNamed(QStringLiteral("Pelloquin")).isEmpty(); })) << "Minimize left the window";
    // As a click on its taskbar entry does.
    ASSERT_TRUE(xdotool({"windowactivate", QString::number(delegate->mainWindow()->winId())}));
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Pelloquin")));
    auto shownAt = [] {
        const QList<Window> shown = windowsNamed(QStringLiteral("Pelloquin"));
        return shown.isEmpty() ? QRect() : shown.first().frame;
    };
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return shownAt() == placed; }))
        << "the restored window moved from " << placed.x() << "," << placed.y() << " to " << shownAt().x() << "," << shownAt().y();

    // With a capture pinned, closing the window asks; Cancel keeps the program.
    ScriptedAlert alerts;
    alerts.setDefaultAnswer(2);
    ASSERT_NE(pin(QRect(200, 200, 160, 120), 4), nullptr);
    ASSERT_TRUE(focusMainWindow());
    ASSERT_TRUE(pressKeys(QStringLiteral("alt+F4")));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return alerts.count() == 1; })) << "closing the window did not ask";
    EXPECT_FALSE(windowsNamed(QStringLiteral("Pelloquin")).isEmpty());
    EXPECT_EQ(delegate->registeredOverlays().size(), 1);
}

// Hide Pelloquin puts the captures away and minimises the main window, but
// never the tray icon, the way back on a desktop without a taskbar: the icon
// stays and its menu opens while hidden, and bringing the main window back
// shows the captures again with the icon still there.
TEST_F(MainMenuJourney, HidingTheProgramKeepsTheTrayIcon)
{
    const qint64 self = QCoreApplication::applicationPid();
    delegate->setupStatusBarItem();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !trayIconCenter(self).isNull(); })) << "no tray icon";
    delegate->toggleShowInDock();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Pelloquin")));
    OverlayWindow* capture = pin(QRect(300, 300, 200, 150), 5);
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return capture->isVisible(); }));

    ASSERT_TRUE(focusMainWindow());
    ASSERT_TRUE(pressKeys(QStringLiteral("ctrl+h")));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !capture->isVisible() && windowsNamed(QStringLiteral("Pelloquin")).isEmpty(); }))
        << "Hide Pelloquin left the capture or the main window up";
    screenshot(QStringLiteral("hidden"));
    EXPECT_FALSE(trayIconCenter(self).isNull()) << "Hide Pelloquin hid the tray icon";
    const QRect menu = openTrayMenu(self);
    EXPECT_FALSE(menu.isEmpty()) << "the tray menu did not open while the program was hidden";
    closeMenus();

    // As a click on its taskbar entry does.
    ASSERT_TRUE(xdotool({"windowactivate", QString::number(delegate->mainWindow()->winId())}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return capture->isVisible(); })) << "the capture did not come back";
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !trayIconCenter(self).isNull(); })) << "the tray icon is gone after showing again";
}

namespace {

// A window of the program that takes the keys it is given: what reaches it is noted.
class KeyTaker : public QWidget {
public:
    KeyTaker()
    {
        setWindowTitle(QStringLiteral("Key taker"));
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(500, 400, 300, 200);
    }
    QList<QKeyCombination> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->keyCombination()); }
};

}  // namespace

// Save All (Super+Shift+S) is disabled while no capture is pinned: its key
// stays with the window in front instead of vanishing into the menu.
TEST_F(MainMenuJourney, ADisabledItemLeavesItsKeyToTheFocusedWindow)
{
    delegate->toggleShowInDock();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Pelloquin")));
    KeyTaker taker;
    taker.show();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Key taker")));
    ASSERT_TRUE(activateWindowNamed(QStringLiteral("Key taker")));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return QApplication::activeWindow() == &taker; }));
    taker.setFocus();

    ASSERT_TRUE(pressKeys(QStringLiteral("super+shift+s")));
    EXPECT_TRUE(TestEnvironment::waitFor(
        [&] { return taker.keys.contains(Qt::MetaModifier | Qt::ShiftModifier | Qt::Key_S); }, 3s))
        << "Super+Shift+S never reached the window in front; it got " << taker.keys.size() << " keys, the last "
        << (taker.keys.isEmpty() ? 0 : taker.keys.last().toCombined());
}
