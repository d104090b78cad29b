// A capture chosen from the tray menu as xfce4-panel draws it from the menu
// the program exports: the panel's own menu window lies over a pinned
// capture, and the capture taken where it was holds the screen as it was
// before the menu opened. A program of its own: the panel takes the tray
// over from the test desktop's tray host for good.
#include "support/MenuCaptureTest.h"
#include "support/XTools.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>

using namespace Journey;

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
