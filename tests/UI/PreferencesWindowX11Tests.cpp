// The settings window on a real X desktop with a window manager: it floats on
// every workspace, keys move through it in reading order, Escape closes it,
// Return never acts, and a reopened window stays where the user left it.
#include "UI/PreferencesWindowController.h"

#include "Core/AppSettings.h"
#include "Core/LanguageManager.h"
#include "Platform/Desktop.h"
#include "UI/GeneralPreferencesViewController.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using XTools::xdotool;

QString property(WId window, const char* name)
{
    return QString::fromUtf8(TestEnvironment::runProgram(QStringLiteral("xprop"), {"-id", QString::number(window), name}));
}

// The X server's own idea of where the window's client area is (xwininfo:
// xdotool's getwindowgeometry adds the frame's left and top borders to the
// position once more).
QRect serverGeometry(WId window)
{
    const QString text =
        QString::fromUtf8(TestEnvironment::runProgram(QStringLiteral("xwininfo"), {"-id", QString::number(window)}));
    QRect geometry;
    for (QString line : text.split('\n')) {
        line = line.trimmed();
        const int value = line.section(':', 1).trimmed().toInt();
        if (line.startsWith("Absolute upper-left X:"))
            geometry.moveLeft(value);
        if (line.startsWith("Absolute upper-left Y:"))
            geometry.moveTop(value);
        if (line.startsWith("Width:"))
            geometry.setWidth(value);
        if (line.startsWith("Height:"))
            geometry.setHeight(value);
    }
    return geometry;
}

QPoint serverPosition(WId window)
{
    return serverGeometry(window).topLeft();
}

// The window with the window manager's frame around it, as the server has it.
// Qt's own frame geometry is not used: Qt measures the frame from the
// window manager's frame window, which on a busy machine may not have its
// size yet: a busy run measured a frame so narrow that the window was asked
// to a place past the screen's right edge.
QRect serverFrame(WId window)
{
    const QList<int> extents = XTools::propertyNumbers(property(window, "_NET_FRAME_EXTENTS"));
    const QMargins frame = extents.size() == 4 ? QMargins(extents[0], extents[2], extents[1], extents[3]) : QMargins();
    return serverGeometry(window).marginsAdded(frame);
}

class PreferencesWindowX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (AppPreferenceKey key : allAppPreferenceKeys())
            AppSettings::shared().removeObject(key);
        window = std::make_unique<PreferencesWindowController>();
        window->showWindow();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return window->isActiveWindow(); }, 5s));
    }

    // Presses `key` and names the control that has the keyboard afterwards.
    QString press(const char* key)
    {
        QWidget* before = QApplication::focusWidget();
        xdotool({"key", "--clearmodifiers", key});
        TestEnvironment::waitFor([&] { return QApplication::focusWidget() != before; }, 1s);
        QApplication::processEvents();
        QWidget* now = QApplication::focusWidget();
        return now ? now->objectName() : QString();
    }

    std::unique_ptr<PreferencesWindowController> window;
};

TEST_F(PreferencesWindowX11Test, FloatsOnEveryWorkspaceCentredOnThePointersScreen)
{
    const WId id = window->winId();
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return property(id, "_NET_WM_DESKTOP").contains("= 4294967295"); }))
        << property(id, "_NET_WM_DESKTOP").toStdString();
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return property(id, "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"); }))
        << property(id, "_NET_WM_STATE").toStdString();

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint centre = window->geometry().center();
    EXPECT_LE(std::abs(centre.x() - available.center().x()), 2);
    EXPECT_LE(std::abs(centre.y() - available.center().y()), 2);

    // Moved, closed with Escape and shown again: where the user left it.
    ASSERT_TRUE(xdotool({"windowmove", QString::number(id), "100", "120"}));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return serverPosition(id).x() < 400; }));
    const QPoint moved = serverPosition(id);
    xdotool({"key", "Escape"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !window->isVisible(); }));
    window->showWindow();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window->isVisible() && serverPosition(id) == moved; }))
        << serverPosition(id).x() << "," << serverPosition(id).y();
    EXPECT_EQ(window->winId(), id);
    // Shown again, it is asked onto every workspace again; the window manager
    // answers in its own time.
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return property(id, "_NET_WM_DESKTOP").contains("= 4294967295"); }))
        << property(id, "_NET_WM_DESKTOP").toStdString();
}

TEST_F(PreferencesWindowX11Test, TabFollowsReadingOrderAndReturnActsNowhere)
{
    const QStringList general = {"generalTabButton", "appearanceTabButton", "toolsTabButton", "permissionsTabButton",
                                 "languagePopup", "launchCheckbox", "AutoSaveEnabled", "changeButton", "AutoSaveFormat",
                                 "FreezeScreenOnInstant", "PlaySounds", "AutoCopyEnabled", "showDockCheckbox"};
    window->generalPane()->languagePopup()->setFocus();
    EXPECT_EQ(press("shift+Tab"), QStringLiteral("permissionsTabButton")) << "the toolbar comes before the pane";
    window->generalPane()->showDockCheckbox()->setFocus();
    QStringList seen;
    for (int i = 0; i < general.size(); ++i) {
        seen << press("Tab");
        // Return on every control: nothing opens, nothing is written.
        xdotool({"key", "--clearmodifiers", "Return"});
    }
    EXPECT_EQ(seen, general);
    QApplication::processEvents();
    EXPECT_EQ(window->generalPane()->folderChooser(), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(AppSettings::shared().autoSaveEnabled());
    EXPECT_TRUE(AppSettings::shared().playSoundsEnabled());
    EXPECT_TRUE(AppSettings::shared().showInDock());
}

// Left low on the screen with its shortest pane, the window chosen onto its
// tallest pane grows upwards as far as it must: every row stays on the
// screen.
TEST_F(PreferencesWindowX11Test, ATallerPaneChosenLowOnTheScreenKeepsTheWindowOnIt)
{
    const WId id = window->winId();
    ASSERT_EQ(press("Tab"), QStringLiteral("appearanceTabButton"));
    ASSERT_EQ(press("Tab"), QStringLiteral("toolsTabButton"));
    ASSERT_EQ(press("Tab"), QStringLiteral("permissionsTabButton"));
    xdotool({"key", "space"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window->selectedPane() == PreferencesWindowController::permissions; }));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const int low = available.bottom() - serverFrame(id).height() - 10;
    ASSERT_TRUE(xdotool({"windowmove", QString::number(id), "100", QString::number(low)}));
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return serverPosition(id).y() > available.center().y(); }));
    const int shortHeight = window->height();

    xdotool({"key", "shift+Tab"});
    xdotool({"key", "space"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window->selectedPane() == PreferencesWindowController::tools; }));
    ASSERT_GT(window->height(), shortHeight);
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return available.contains(serverFrame(id)); }))
        << serverFrame(id).y() << " + " << serverFrame(id).height() << " on a screen of " << available.height();
}

// A window the user dragged partly off the screen to a side stays where it
// was put while the user switches panes, to a taller pane and back: no resize
// pulls it back whole onto the screen.
TEST_F(PreferencesWindowX11Test, AWindowLeftPartlyOffTheScreenStaysWhereItWasPutAtAPaneSwitch)
{
    const WId id = window->winId();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Where to put the window, from its frame's width on the pane it is put with.
    const struct {
        const char* name;
        QPoint (*put)(const QRect& screen, int width);
    } cases[] = {
        {"past the right edge", [](const QRect& screen, int width) { return QPoint(screen.right() - width / 3, 200); }},
        {"past the left edge", [](const QRect&, int width) { return QPoint(-width * 2 / 3, 200); }},
    };
    // General, Appearance and Tools each have a height of their own; Tools is the tallest.
    const auto choosePane = [&](int pane) {
        const int before = window->height();
        window->toolBar()->widgetForAction(window->paneActions().at(pane))->setFocus();
        xdotool({"key", "--clearmodifiers", "space"});
        return TestEnvironment::waitFor([&] { return window->selectedPane() == pane && window->height() != before; })
               && TestEnvironment::waitFor([&] { return serverGeometry(id).size() == window->size(); });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(choosePane(PreferencesWindowController::appearance));
        const int width = serverFrame(id).width();
        const QPoint asked = c.put(screen, width);
        ASSERT_TRUE(xdotool({"windowmove", QString::number(id), QString::number(asked.x()), QString::number(asked.y())}));
        // The window manager may keep a little more of it on the screen than asked.
        const auto partlyOff = [&] {
            const int x = serverPosition(id).x();
            return std::abs(x - asked.x()) < 40 && (x < 0 || x + width > screen.right());
        };
        ASSERT_TRUE(TestEnvironment::waitFor(partlyOff))
            << "asked for " << asked.x() << " with a frame " << width << " wide, the window manager put the window at "
            << serverPosition(id).x();
        const QPoint put = serverPosition(id);
        for (const int pane : {PreferencesWindowController::tools, PreferencesWindowController::general}) {
            ASSERT_TRUE(choosePane(pane)) << "pane " << pane << " did not show";
            // Half a second is well beyond the time the window manager takes to move a window.
            EXPECT_TRUE(TestEnvironment::staysFalseFor([&] { return serverPosition(id) != put; }, 500ms))
                << "pane " << pane << ": moved to " << serverPosition(id).x() << "," << serverPosition(id).y() << " from "
                << put.x() << "," << put.y();
        }
    }
}

}  // namespace
