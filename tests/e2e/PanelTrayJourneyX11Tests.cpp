// The tray menu as a panel that hosts D-Bus tray items draws it
// (xfce4-panel, KDE): the journey reads the exported menu over the session
// bus exactly as such a panel does, and finds the program's own menu there:
// each item's key combination in the names panels parse, one check mark on
// the hotkeys switch, pictures that read on dark and light menus, and the
// restore items enabled only when the cache holds something, kept up to date
// without the panel asking before it opens.
#include "support/PanelTrayWatcher.h"
#include "support/JourneySupport.h"
#include "support/ColorContrast.h"
#include "support/TestEnvironment.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QImage>
#include <QPainter>

#include <cmath>

using namespace Journey;

namespace {

// A menu item as the panel receives it.
struct MenuNode {
    int id = 0;
    QVariantMap properties;
    QList<MenuNode> children;

    // The label without the protocol's mnemonic marks.
    QString label() const
    {
        QString text = properties.value(QStringLiteral("label")).toString();
        text.replace(QStringLiteral("__"), QStringLiteral("\x01"));
        text.remove(u'_');
        text.replace(QStringLiteral("\x01"), QStringLiteral("_"));
        return text;
    }
    bool enabled() const { return properties.value(QStringLiteral("enabled"), true).toBool(); }
};

// "(ia{sv}av)", read with no help from the program's own types.
MenuNode readNode(const QDBusArgument& argument)
{
    MenuNode node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children << readNode(child.variant().value<QDBusArgument>());
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

// "aas": each combination as its parts.
QList<QStringList> readShortcut(const QVariant& value)
{
    QList<QStringList> combinations;
    if (!value.canConvert<QDBusArgument>())
        return combinations;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QStringList parts;
        argument >> parts;
        combinations << parts;
    }
    argument.endArray();
    return combinations;
}

class PanelTrayJourney : public JourneyTest {
protected:
    QDBusMessage call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(item, path, interface, method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 10000);
    }

    QVariant itemProperty(const QString& name)
    {
        const QDBusMessage reply = call(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {QStringLiteral("org.kde.StatusNotifierItem"), name});
        return reply.arguments().isEmpty() ? QVariant() : reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    // The whole menu, as a panel reads it before drawing; a panel that asks
    // first says AboutToShow, one that never asks reads the layout it has.
    MenuNode readMenu(bool askFirst)
    {
        const QString dbusmenu = QStringLiteral("com.canonical.dbusmenu");
        if (askFirst)
            call(menuPath, dbusmenu, QStringLiteral("AboutToShow"), {0});
        const QDBusMessage reply = call(menuPath, dbusmenu, QStringLiteral("GetLayout"), {0, -1, QStringList()});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
            return {};
        return readNode(reply.arguments().at(1).value<QDBusArgument>());
    }

    static const MenuNode* find(const MenuNode& root, const QString& label)
    {
        for (const MenuNode& child : root.children)
            if (child.label() == label)
                return &child;
        return nullptr;
    }

    QString item;
    QString menuPath;
};

}  // namespace

TEST_F(PanelTrayJourney, ThePanelDrawsTheProgramsOwnMenu)
{
    PanelTrayWatcher watcher;
    ASSERT_TRUE(watcher.ok()) << "the watcher could not take its name on the bus";
    writePreferences(setUpDone());
    startReadyProgram();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !watcher.items().isEmpty(); })) << "no item registered with the panel";
    item = watcher.items().constFirst();
    EXPECT_TRUE(itemProperty(QStringLiteral("ItemIsMenu")).toBool());
    menuPath = itemProperty(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    ASSERT_FALSE(menuPath.isEmpty()) << "the item names no menu";

    // A panel that never asks before it opens: the layout it has read.
    MenuNode menu = readMenu(false);
    ASSERT_FALSE(menu.children.isEmpty()) << "the exported menu is empty";

    // Each item carries its exact key combination, in the names this panel
    // parses: it is a Qt program, so the keys come in Qt's names (the real
    // panels' journeys read the keys each of them shows).
    const QList<std::pair<QString, QStringList>> keys{
        {QStringLiteral("New Capture"), {"Super", "N"}},
        {QStringLiteral("Restore Last Closed"), {"Super", "Z"}},
        {QStringLiteral("Restore All Cached"), {"Shift", "Super", "Z"}},
        {QStringLiteral("Clear Cache"), {"Shift", "Super", "Backspace"}},
        {QStringLiteral("Settings…"), {"Control", ","}},
        {QStringLiteral("Quit Pelloquin"), {"Shift", "Super", "Q"}},
    };
    for (const auto& [label, parts] : keys) {
        const MenuNode* node = find(menu, label);
        ASSERT_NE(node, nullptr) << "no item " << label.toStdString();
        const QList<QStringList> shortcut = readShortcut(node->properties.value(QStringLiteral("shortcut")));
        EXPECT_EQ(shortcut, QList<QStringList>{parts}) << label.toStdString() << " exports "
                                                       << (shortcut.isEmpty() ? std::string("no key") : shortcut.first().join(u'+').toStdString());
    }

    // One check mark: the hotkeys switch is a checked toggle without a picture
    // that would draw a second one; nothing else is a toggle.
    const MenuNode* hotkeys = find(menu, QStringLiteral("Enable Global Hotkeys"));
    ASSERT_NE(hotkeys, nullptr);
    EXPECT_EQ(hotkeys->properties.value(QStringLiteral("toggle-type")).toString(), QStringLiteral("checkmark"));
    EXPECT_EQ(hotkeys->properties.value(QStringLiteral("toggle-state")).toInt(), 1);
    EXPECT_FALSE(hotkeys->properties.contains(QStringLiteral("icon-data"))) << "the switch shows a check mark and a checked picture";
    for (const MenuNode& node : menu.children) {
        if (node.id != hotkeys->id) {
            EXPECT_FALSE(node.properties.contains(QStringLiteral("toggle-type"))) << node.label().toStdString();
        }
    }

    // Every picture reads on a dark menu and on a light one, and keeps a
    // light rim that shows its shape on the blue a panel highlights an item with.
    bool anyPicture = false;
    for (const MenuNode& node : menu.children) {
        if (!node.properties.contains(QStringLiteral("icon-data")))
            continue;
        const QImage picture = QImage::fromData(node.properties.value(QStringLiteral("icon-data")).toByteArray());
        ASSERT_FALSE(picture.isNull()) << node.label().toStdString() << " carries no readable picture";
        anyPicture = true;
        double weakest = 100;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                // The glyph itself, not its rim nor where the two blend.
                if (const QColor pixel = picture.pixelColor(x, y); pixel.alpha() > 160 && pixel.blue() - pixel.red() > 145)
                    weakest = std::min({weakest, ColorContrast::contrast(pixel, Qt::white),
                                        ColorContrast::contrast(pixel, QColor(0x2b, 0x2b, 0x2b))});
        EXPECT_GE(weakest, 3.0) << node.label().toStdString() << "'s picture fades into a dark or a light menu";
        QImage highlighted(picture.size(), QImage::Format_RGB32);
        const QColor highlight(0x35, 0x84, 0xe4);
        highlighted.fill(highlight);
        QPainter(&highlighted).drawImage(0, 0, picture);
        int standingOut = 0;
        for (int y = 0; y < highlighted.height(); ++y)
            for (int x = 0; x < highlighted.width(); ++x)
                standingOut += ColorContrast::contrast(highlighted.pixelColor(x, y), highlight) >= 3.0;
        EXPECT_GE(standingOut, 12) << node.label().toStdString() << "'s picture fades into a highlighted item";
    }
    EXPECT_TRUE(anyPicture) << "no item carries a picture";

    // With nothing cached the restore items are disabled.
    for (const QString& label : {QStringLiteral("Restore Last Closed"), QStringLiteral("Restore All Cached")}) {
        ASSERT_NE(find(menu, label), nullptr);
        EXPECT_FALSE(find(menu, label)->enabled()) << label.toStdString() << " is enabled with an empty cache";
    }

    // A capture pinned and closed: the panel's copy now offers Restore Last
    // Closed, without asking first.
    const QRect area(420, 300, 200, 140);
    ASSERT_TRUE(startCaptureByHotkey());
    ASSERT_TRUE(dragAndPin(area));
    ASSERT_TRUE(pressKeys(QStringLiteral("super+w")));
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        menu = readMenu(false);
        const MenuNode* restore = find(menu, QStringLiteral("Restore Last Closed"));
        return restore && restore->enabled();
    })) << "Restore Last Closed stayed disabled after a capture was closed";

    // Clicking the switch in the panel's menu turns the hotkeys off, and the
    // panel's copy shows it unchecked.
    const MenuNode* toggle = find(menu, QStringLiteral("Enable Global Hotkeys"));
    ASSERT_NE(toggle, nullptr);
    call(menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"),
         {toggle->id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(waitForLog(QStringLiteral("Hotkeys unregistered"))) << "the click did not reach the switch";
    EXPECT_TRUE(TestEnvironment::waitFor([&] {
        const MenuNode now = readMenu(true);
        const MenuNode* hotkeysNow = find(now, QStringLiteral("Enable Global Hotkeys"));
        return hotkeysNow && hotkeysNow->properties.value(QStringLiteral("toggle-state")).toInt() == 0;
    })) << "the panel's copy still shows the hotkeys on";
}
