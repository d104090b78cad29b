// What a panel receives for each menu item: key combinations in the names
// panels parse (a name Qt's own export gets wrong loses the key in the
// panel), labels with their mnemonic marks, one check mark, and pictures
// tinted to read on any menu. The journey in PanelTrayJourneyX11Tests reads
// the same over the session bus.
#include "Platform/DBusMenuExporter.h"
#include "Platform/StatusNotifierService.h"

#include "support/ColorContrast.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QActionGroup>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServer>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QTimer>
#include <QXmlStreamReader>

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

namespace {

QIcon darkGlyph()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(QRect(3, 3, 10, 10), QColor(0x30, 0x30, 0x30));
    return QIcon(pixmap);
}

}  // namespace

TEST(DBusMenuExporter, KeyCombinationsUseTheNamesPanelsParse)
{
    using Names = DBusMenuExporter::KeyNames;
    const struct {
        QKeySequence sequence;
        QStringList x11;  // as libdbusmenu reads them: X keysym names
    } cases[] = {
        {QKeySequence(Qt::ControlModifier | Qt::Key_Comma), {"Control", "comma"}},
        {QKeySequence(Qt::MetaModifier | Qt::ShiftModifier | Qt::Key_Backspace), {"Shift", "Super", "BackSpace"}},
        {QKeySequence(Qt::MetaModifier | Qt::Key_N), {"Super", "n"}},
        {QKeySequence(Qt::MetaModifier | Qt::ShiftModifier | Qt::Key_Z), {"Shift", "Super", "z"}},
        {QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Space), {"Control", "Shift", "space"}},
        {QKeySequence(Qt::AltModifier | Qt::Key_F4), {"Alt", "F4"}},
        {QKeySequence(Qt::ControlModifier | Qt::Key_Plus), {"Control", "plus"}},
        {QKeySequence(Qt::ControlModifier | Qt::Key_Minus), {"Control", "minus"}},
        {QKeySequence(Qt::ControlModifier | Qt::Key_Period), {"Control", "period"}},
    };
    for (const auto& c : cases) {
        const std::string name = c.sequence.toString().toStdString();
        EXPECT_EQ(DBusMenuExporter::shortcutOf(c.sequence, Names::x11), DBusMenuShortcut{c.x11}) << name;
        // Qt's importer joins the parts with "+", names two modifiers its
        // own way and two keys too, and parses the text as a key sequence.
        const DBusMenuShortcut qt = DBusMenuExporter::shortcutOf(c.sequence, Names::qt);
        ASSERT_EQ(qt.size(), 1) << name;
        QStringList parts = qt.first();
        parts.replaceInStrings(QRegularExpression(QStringLiteral("^Control$")), QStringLiteral("Ctrl"));
        parts.replaceInStrings(QRegularExpression(QStringLiteral("^Super$")), QStringLiteral("Meta"));
        parts.replaceInStrings(QRegularExpression(QStringLiteral("^plus$")), QStringLiteral("+"));
        parts.replaceInStrings(QRegularExpression(QStringLiteral("^minus$")), QStringLiteral("-"));
        EXPECT_EQ(QKeySequence::fromString(parts.join(u'+')), c.sequence) << name << " reaches Qt as " << parts.join(u'+').toStdString();
    }
    // A key without a name is left out rather than sent as something a panel misreads.
    for (const Names names : {Names::x11, Names::qt}) {
        EXPECT_TRUE(DBusMenuExporter::shortcutOf(QKeySequence(Qt::ControlModifier | Qt::Key_MediaPlay), names).isEmpty());
        EXPECT_TRUE(DBusMenuExporter::shortcutOf(QKeySequence(), names).isEmpty());
    }
}

TEST(DBusMenuExporter, ItemsCarryTheirLabelStateAndOneCheckMark)
{
    QMenu menu;
    QAction* plain = menu.addAction(darkGlyph(), QStringLiteral("Save && Close_All"));
    plain->setEnabled(false);
    QAction* toggle = menu.addAction(darkGlyph(), QStringLiteral("&Hotkeys"));
    toggle->setCheckable(true);
    toggle->setChecked(true);
    QAction* separator = menu.addSeparator();
    QActionGroup group(&menu);
    QAction* choice = menu.addAction(QStringLiteral("One"));
    choice->setCheckable(true);
    group.addAction(choice);

    const QVariantMap plainProperties = DBusMenuExporter::propertiesOf(plain);
    EXPECT_EQ(plainProperties.value("label").toString(), QStringLiteral("Save & Close__All"));
    EXPECT_EQ(plainProperties.value("enabled"), QVariant(false));
    EXPECT_FALSE(plainProperties.contains("toggle-type"));

    const QVariantMap toggleProperties = DBusMenuExporter::propertiesOf(toggle);
    EXPECT_EQ(toggleProperties.value("label").toString(), QStringLiteral("_Hotkeys"));
    EXPECT_EQ(toggleProperties.value("toggle-type").toString(), QStringLiteral("checkmark"));
    EXPECT_EQ(toggleProperties.value("toggle-state").toInt(), 1);
    EXPECT_FALSE(toggleProperties.contains("icon-data")) << "a checked picture beside the check mark shows two";
    EXPECT_FALSE(toggleProperties.contains("enabled")) << "enabled is the default and is left out";

    EXPECT_EQ(DBusMenuExporter::propertiesOf(separator).value("type").toString(), QStringLiteral("separator"));
    EXPECT_EQ(DBusMenuExporter::propertiesOf(choice).value("toggle-type").toString(), QStringLiteral("radio"));
}

// A dark glyph would vanish on a dark menu, a blue one on the blue a panel
// highlights an item with: the picture sent keeps the glyph's shape in one
// middle colour inside a light rim, and its shape stands out on a light
// menu, a dark one and under the highlights of GTK's and Qt's default themes.
TEST(DBusMenuExporter, PicturesReadOnLightDarkAndHighlightedItems)
{
    QAction action(darkGlyph(), QStringLiteral("Settings"));
    const QImage sent = QImage::fromData(DBusMenuExporter::propertiesOf(&action).value("icon-data").toByteArray());
    ASSERT_FALSE(sent.isNull());
    const QColor inside = sent.pixelColor(sent.width() / 2, sent.height() / 2);
    EXPECT_EQ(inside.alpha(), 255);
    EXPECT_GT(qGray(inside.rgb()), 0x60) << "the glyph is still dark";
    EXPECT_LT(qGray(inside.rgb()), 0xc0) << "the glyph is too light for a light menu";
    EXPECT_EQ(sent.pixelColor(0, 0).alpha(), 0) << "the glyph's shape is lost";

    const struct {
        const char* menu;
        QColor background;
    } backgrounds[] = {
        {"a light menu", QColor(0xff, 0xff, 0xff)},
        {"a dark menu", QColor(0x2b, 0x2b, 0x2b)},
        {"GTK's highlight", QColor(0x35, 0x84, 0xe4)},
        {"Qt's highlight", QColor(0x30, 0x8c, 0xc6)},
    };
    for (const auto& [menu, background] : backgrounds) {
        QImage shown(sent.size(), QImage::Format_RGB32);
        shown.fill(background);
        QPainter(&shown).drawImage(0, 0, sent);
        int standingOut = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                standingOut += ColorContrast::contrast(shown.pixelColor(x, y), background) >= 3.0;
        // The 10-pixel square's outline alone is 36 pixels.
        EXPECT_GE(standingOut, 36) << "the picture fades into " << menu << ": " << standingOut;
    }
}

namespace {

// The exported menu on a connection of its own, called from outside as a
// panel calls it: through the wire format, not through C++.
class MenuOnTheWire {
public:
    MenuOnTheWire()
        : server_(QStringLiteral("unix:tmpdir=") + QDir::tempPath())
    {
        QObject::connect(&server_, &QDBusServer::newConnection, [this](const QDBusConnection& connection) {
            served_ = std::make_unique<QDBusConnection>(connection);
            const auto exported = QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals |
                                  QDBusConnection::ExportAllProperties;
            served_->registerObject(QStringLiteral("/MenuBar"), &exporter, exported);
            served_->registerObject(QStringLiteral("/StatusNotifierItem"), &item, exported);
        });
        client_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToPeer(server_.address(), QStringLiteral("panel")));
        TestEnvironment::waitFor([this] { return served_ != nullptr; });
    }
    ~MenuOnTheWire()
    {
        QDBusConnection::disconnectFromPeer(QStringLiteral("panel"));
        if (served_)
            QDBusConnection::disconnectFromPeer(served_->name());
    }

    bool connected() const { return served_ && client_->isConnected(); }

    // Calls `method` and lets this thread serve the call while it waits.
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments,
                      const QString& path = QStringLiteral("/MenuBar"))
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QString(), path, interface, method);
        message.setArguments(arguments);
        return client_->call(message, QDBus::BlockWithGui, 5000);
    }

    DBusMenuExporter exporter;
    // The tray item a panel reads first, beside the menu.
    StatusNotifierService item{QIcon(), QStringLiteral("Pelloquin")};

private:
    QDBusServer server_;
    std::unique_ptr<QDBusConnection> served_;
    std::unique_ptr<QDBusConnection> client_;
};

// Members of `interface` as introspection tells them: a method as its
// argument types sent ("in:i in:s") and then those answered ("out:v"), in
// the order of the wire (where the XML lists them is free); a signal and a
// property as their types.
QMap<QString, QString> introspectedMembers(const QString& xml, const QString& interface)
{
    QMap<QString, QStringList> ins, outs;
    QMap<QString, QString> members;
    QXmlStreamReader reader(xml);
    bool inside = false;
    QString member;
    const auto attribute = [&reader](const char* name) { return reader.attributes().value(QLatin1String(name)).toString(); };
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"interface")
            inside = attribute("name") == interface;
        if (!inside || !reader.isStartElement())
            continue;
        if (reader.name() == u"method" || reader.name() == u"signal") {
            member = reader.name().toString() + u' ' + attribute("name");
            ins[member];
        } else if (reader.name() == u"arg") {
            // A signal's arguments are all sent; Qt marks them "out", others leave the mark off.
            if (member.startsWith(u"signal"))
                ins[member] << attribute("type");
            else if (attribute("direction") == u"out")
                outs[member] << u"out:"_qs + attribute("type");
            else
                ins[member] << u"in:"_qs + attribute("type");
        } else if (reader.name() == u"property") {
            members.insert(u"property "_qs + attribute("name"), attribute("type"));
        }
    }
    for (auto it = ins.begin(); it != ins.end(); ++it)
        members.insert(it.key(), (it.value() + outs.value(it.key())).join(u' '));
    return members;
}

QStringList qtWarnings;
void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        qtWarnings << text;
}

}  // namespace

// Every method of the protocol that panels call is on the bus with the
// signatures libdbusmenu and Qt's importer use, and QtDBus has nothing to
// skip: a member it cannot marshal is left off the bus with only a warning.
TEST(DBusMenuExporter, EveryMethodPanelsCallIsOnTheBus)
{
    qtWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    MenuOnTheWire wire;
    ASSERT_TRUE(wire.connected());
    const QDBusMessage reply =
        wire.call(QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"), {});
    const QDBusMessage itemReply = wire.call(QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                             QStringLiteral("Introspect"), {}, QStringLiteral("/StatusNotifierItem"));
    qInstallMessageHandler(previous);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_EQ(itemReply.type(), QDBusMessage::ReplyMessage) << itemReply.errorMessage().toStdString();
    for (const QString& warning : std::as_const(qtWarnings))
        ADD_FAILURE() << "QtDBus warned: " << warning.toStdString();

    const QMap<QString, QString> members =
        introspectedMembers(reply.arguments().constFirst().toString(), QStringLiteral("com.canonical.dbusmenu"));
    const QMap<QString, QString> expected{
        {"method GetLayout", "in:i in:i in:as out:u out:(ia{sv}av)"},
        {"method GetGroupProperties", "in:ai in:as out:a(ia{sv})"},
        {"method GetProperty", "in:i in:s out:v"},
        {"method Event", "in:i in:s in:v in:u"},
        {"method EventGroup", "in:a(isvu) out:ai"},
        {"method AboutToShow", "in:i out:b"},
        {"method AboutToShowGroup", "in:ai out:ai out:ai"},
        {"signal ItemsPropertiesUpdated", "a(ia{sv}) a(ias)"},
        {"signal LayoutUpdated", "u i"},
        {"signal ItemActivationRequested", "i u"},
        {"property Version", "u"},
        {"property TextDirection", "s"},
        {"property Status", "s"},
        {"property IconThemePath", "as"},
    };
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        ASSERT_TRUE(members.contains(it.key())) << it.key().toStdString() << " is not on the bus";
        EXPECT_EQ(members.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
    }

    // The item: its icon by name and as pixmaps, its tooltip, its menu, and
    // the clicks a panel passes on.
    const QMap<QString, QString> itemMembers =
        introspectedMembers(itemReply.arguments().constFirst().toString(), QStringLiteral("org.kde.StatusNotifierItem"));
    const QMap<QString, QString> itemExpected{
        {"property IconName", "s"},          {"property IconThemePath", "s"},   {"property IconPixmap", "a(iiay)"},
        {"property ToolTip", "(sa(iiay)ss)"}, {"property Menu", "o"},            {"property ItemIsMenu", "b"},
        {"property Status", "s"},            {"property AttentionIconName", "s"}, {"property OverlayIconPixmap", "a(iiay)"},
        {"method Activate", "in:i in:i"},    {"method ContextMenu", "in:i in:i"}, {"method SecondaryActivate", "in:i in:i"},
        {"method Scroll", "in:i in:s"},      {"signal NewIcon", ""},            {"signal NewToolTip", ""},
    };
    for (auto it = itemExpected.begin(); it != itemExpected.end(); ++it) {
        ASSERT_TRUE(itemMembers.contains(it.key())) << "the item's " << it.key().toStdString() << " is not on the bus";
        EXPECT_EQ(itemMembers.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
    }
}

// A click reaches only an item the user could have clicked: one that is
// enabled and shown. A group of clicks names the items it did not find.
TEST(DBusMenuExporter, ClicksOverTheBusReachOnlyItemsShownEnabled)
{
    MenuOnTheWire wire;
    ASSERT_TRUE(wire.connected());
    QMenu menu;
    QStringList triggered;
    const auto add = [&](const QString& title) {
        QAction* action = menu.addAction(title);
        QObject::connect(action, &QAction::triggered, [&triggered, title] { triggered << title; });
        return action;
    };
    add(QStringLiteral("Shown"));
    add(QStringLiteral("Disabled"))->setEnabled(false);
    add(QStringLiteral("Hidden"))->setVisible(false);
    add(QStringLiteral("Also shown"));
    wire.exporter.setMenu(&menu);
    const QList<int> ids{1, 2, 3, 4};
    const int unknown = 99;

    const struct {
        QString method;
        QList<int> ids;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("Event"), {ids[0]}, {QStringLiteral("Shown")}},
        {QStringLiteral("Event"), {ids[1]}, {}},
        {QStringLiteral("Event"), {ids[2]}, {}},
        {QStringLiteral("Event"), {unknown}, {}},
        {QStringLiteral("EventGroup"), {ids[1], ids[2], unknown, ids[3]}, {QStringLiteral("Also shown")}},
    };
    for (const auto& c : cases) {
        triggered.clear();
        QDBusMessage reply;
        if (c.method == u"Event") {
            reply = wire.call(QStringLiteral("com.canonical.dbusmenu"), c.method,
                              {c.ids.first(), QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        } else {
            DBusMenuEventList events;
            for (int id : c.ids)
                events << DBusMenuEvent{id, QStringLiteral("clicked"), QDBusVariant(0), 0};
            reply = wire.call(QStringLiteral("com.canonical.dbusmenu"), c.method, {QVariant::fromValue(events)});
        }
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << c.method.toStdString() << ": " << reply.errorMessage().toStdString();
        if (c.method == u"EventGroup") {
            EXPECT_EQ(qdbus_cast<QList<int>>(reply.arguments().constFirst()), QList<int>{unknown});
        }
        // A command runs after the answer, queued; whatever was queued
        // before this marker has run once the marker has.
        bool drained = false;
        QTimer::singleShot(0, [&drained] { drained = true; });
        ASSERT_TRUE(TestEnvironment::waitFor([&drained] { return drained; }));
        EXPECT_EQ(triggered, c.expected) << c.method.toStdString() << " on " << c.ids.first();
    }
}

// An update carries only what changed since the panel read the item: Qt's
// importer takes some properties (a key, a toggle's kind) only when it
// builds an item, and an update naming them again cost lxqt-panel its next
// opening of the menu.
TEST(DBusMenuExporter, UpdatesNameOnlyWhatChanged)
{
    QMenu menu;
    QAction* item = menu.addAction(darkGlyph(), QStringLiteral("Restore"));
    item->setShortcut(QKeySequence(Qt::MetaModifier | Qt::Key_Z));
    QAction* toggle = menu.addAction(QStringLiteral("Hotkeys"));
    toggle->setCheckable(true);
    DBusMenuExporter exporter;
    exporter.setMenu(&menu);
    DBusMenuLayoutItem layout;
    exporter.GetLayout(0, -1, {}, layout);

    QList<DBusMenuItemList> updates;
    QList<DBusMenuItemKeysList> removals;
    QObject::connect(&exporter, &DBusMenuExporter::ItemsPropertiesUpdated,
                     [&](const DBusMenuItemList& updated, const DBusMenuItemKeysList& removed) {
                         updates << updated;
                         removals << removed;
                     });
    item->setEnabled(false);
    toggle->setChecked(true);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !updates.isEmpty(); }));
    ASSERT_EQ(updates.size(), 1);
    QMap<int, QStringList> named;
    for (const DBusMenuItem& update : updates.first())
        named.insert(update.id, update.properties.keys());
    EXPECT_EQ(named.value(layout.children.at(0).id), QStringList{"enabled"});
    EXPECT_EQ(named.value(layout.children.at(1).id), QStringList{"toggle-state"});
    EXPECT_TRUE(removals.first().isEmpty());

    item->setEnabled(true);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return updates.size() == 2; }));
    EXPECT_TRUE(updates.last().isEmpty());
    ASSERT_EQ(removals.last().size(), 1);
    EXPECT_EQ(removals.last().first().names, QStringList{"enabled"}) << "enabled is the default and is taken back";
}
