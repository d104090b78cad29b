// A capture started from a menu, as a user starts one: from the tray menu
// (drawn by us over a tray host, or by xfce4-panel from the menu we export),
// from the main window's File menu, and by the new-capture key while a
// capture's own menu or the Tools menu is open. Each menu opens over a pinned
// capture, and the capture taken where the menu was holds exactly what the
// screen showed before the menu opened: no part of the menu, and no part of
// the pinned capture left unpainted. A delayed capture chosen from the tray
// menu gives the keyboard back to the window that had it, so the user can go
// on typing there while the seconds run.
#include "support/JourneySupport.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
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

class MenuCaptureTest : public JourneyTest {
protected:
    // The program with one capture pinned over nearly the whole screen, the
    // tray's strip along the top left free: every menu opens over it. Every
    // capture is copied, so the copy shows each of its pixels as taken.
    void pinLargeCapture()
    {
        QJsonObject preferences = setUpDone();
        preferences.insert("AutoCopyEnabled", true);
        writePreferences(preferences);
        const QImage picture = TestEnvironment::patternImage(pinned.width(), pinned.height(), 29);
        PictureWindow wallpaper(picture, pinned.topLeft());
        ASSERT_TRUE(wallpaper.showAndWait());
        startReadyProgram();
        dismissNotifications();
        ASSERT_TRUE(startCaptureByHotkey());
        ASSERT_TRUE(dragAndPin(pinned));
        wallpaper.hide();
        ASSERT_TRUE(waitForPixels(pinned, picture, pinned.topLeft()));
    }

    // The notice that the program runs in the background, once it shows,
    // closed as a user closes it: it would stand over the tray menu.
    static void dismissNotifications()
    {
        const auto shown = [] { return !windowsNamed(QStringLiteral("Dunst")).isEmpty(); };
        TestEnvironment::waitFor(shown, 3s);
        TestEnvironment::runProgram(QStringLiteral("dunstctl"), {"close-all"});
        TestEnvironment::waitFor([&] { return !shown(); });
    }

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

    // Drags `area` out in a capture started from a menu and checks its pixels
    // against `before`, the screen before the menu opened.
    void expectCaptureAsBefore(const QRect& area, const QImage& before)
    {
        ASSERT_TRUE(waitForSelectionPanels());
        screenshot(QStringLiteral("selecting"));
        ASSERT_TRUE(dragAndPin(area));
        QImage copied;
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return (copied = clipboardImage()).size() == area.size(); }))
            << "the capture was not copied";
        screenshot(QStringLiteral("pinned"));
        const int wrong = mismatches(copied, QRect(QPoint(0, 0), area.size()), before.copy(area), QPoint(0, 0));
        EXPECT_EQ(wrong, 0) << wrong << " pixels of the capture differ from the screen before the menu opened";
    }

    const QRect pinned{QRect(20, 60, 1880, 990)};
    QStringList windowsBefore;
};

class MenuCaptureJourney : public MenuCaptureTest, public ::testing::WithParamInterface<MenuCase> {
protected:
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

namespace {

// The tray menu as xfce4-panel draws it from the menu the program exports:
// the panel's own menu window over a pinned capture. The panel hides its
// menu when an item is chosen and then sends the item's click over the bus,
// which this journey does in the same order (Escape, then the click).
class PanelMenuCaptureJourney : public MenuCaptureTest {
protected:
    static QString xfconfDaemon()
    {
        for (const QString& folder : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString path = QStringLiteral("/usr/lib/%1/xfce4/xfconf/xfconfd").arg(folder);
            if (QFileInfo(path).isExecutable())
                return path;
        }
        return QStringLiteral("/usr/lib/xfce4/xfconf/xfconfd");
    }

    static bool nameOwned(const QString& name)
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
    }

    // Where the program's icon sits in the panel's tray, at its right end
    // (the task list at its left shows the same picture): its blue viewfinder.
    static QPoint iconInPanel()
    {
        const QImage screen = grabScreen();
        QPoint sum;
        int count = 0;
        for (int y = 0; y < 26; ++y)
            for (int x = screen.width() / 2; x < screen.width(); ++x)
                if (const QColor c = screen.pixelColor(x, y);
                    std::abs(c.red() - 0x4a) < 24 && std::abs(c.green() - 0x90) < 24 && std::abs(c.blue() - 0xe2) < 24) {
                    sum += QPoint(x, y);
                    ++count;
                }
        return count > 8 ? sum / count : QPoint();
    }

    // The id of the exported item labelled `label`.
    int menuItemId(const QString& label) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(itemService(), QStringLiteral("/MenuBar"),
                                                           QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
        call.setArguments({0, -1, QStringList()});
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
        if (reply.arguments().size() != 2)
            return -1;
        const QDBusArgument root = reply.arguments().at(1).value<QDBusArgument>();
        int id = -1;
        QVariantMap properties;
        root.beginStructure();
        root >> id >> properties;
        root.beginArray();
        int found = -1;
        while (!root.atEnd()) {
            QDBusVariant child;
            root >> child;
            const QDBusArgument item = child.variant().value<QDBusArgument>();
            int childId = -1;
            QVariantMap childProperties;
            item.beginStructure();
            item >> childId >> childProperties;
            if (childProperties.value(QStringLiteral("label")).toString().remove(u'_') == label)
                found = childId;
        }
        return found;
    }

    QString itemService() const { return QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(pid()); }
};

}  // namespace

TEST_F(PanelMenuCaptureJourney, TheCaptureHoldsTheScreenAsItWasBeforeThePanelsMenuOpened)
{
    XTools::DesktopProgram xfconf(xfconfDaemon(), {});
    ASSERT_TRUE(xfconf.started()) << "xfconfd is not installed";
    ASSERT_TRUE(TestEnvironment::waitFor([] { return nameOwned(QStringLiteral("org.xfce.Xfconf")); }, 10s));
    XTools::DesktopProgram panel(QStringLiteral("xfce4-panel"), {});
    ASSERT_TRUE(panel.started()) << "xfce4-panel is not installed";
    ASSERT_TRUE(TestEnvironment::waitFor([] { return nameOwned(QStringLiteral("org.kde.StatusNotifierWatcher")); }, 20s))
        << "xfce4-panel's tray does not serve tray items";

    ASSERT_NO_FATAL_FAILURE(pinLargeCapture());
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return nameOwned(itemService()); })) << "no tray item on the bus";
    QPoint icon;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !(icon = iconInPanel()).isNull(); }, 10s)) << "no icon in the panel";
    const int newCapture = menuItemId(QStringLiteral("New Capture"));
    ASSERT_GE(newCapture, 0) << "the exported menu has no New Capture";
    xdotool({"mousemove", "960", "500"});
    const QImage before = grabScreen();

    // The panel's menu, found by what changed below the panel.
    ASSERT_TRUE(xdotool({"mousemove", QString::number(icon.x()), QString::number(icon.y()), "click", "3"}));
    QRect menu;
    const auto menuShown = [&] {
        const QImage now = grabScreen();
        QRect changed;
        for (int y = 30; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                if (now.pixel(x, y) != before.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
        const bool steady = !changed.isEmpty() && changed == menu;
        menu = changed;
        return steady && menu.height() > 150;
    };
    ASSERT_TRUE(TestEnvironment::waitFor(menuShown, 10s)) << "the panel drew no menu";
    screenshot(QStringLiteral("panel-menu"));

    const int requests = logCount(QStringLiteral("Creating RegionSelector"));
    ASSERT_TRUE(pressKeys(QStringLiteral("Escape")));
    QDBusMessage click = QDBusMessage::createMethodCall(itemService(), QStringLiteral("/MenuBar"),
                                                        QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
    click.setArguments({newCapture, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    QDBusConnection::sessionBus().call(click, QDBus::NoBlock);
    ASSERT_TRUE(waitForLog(QStringLiteral("Creating RegionSelector"), requests + 1)) << "the click started no capture";

    const QRect area = menu.adjusted(-10, 0, 10, 10).intersected(QRect(QPoint(0, 0), before.size()).adjusted(0, 0, -1, -1));
    expectCaptureAsBefore(area, before);
}
