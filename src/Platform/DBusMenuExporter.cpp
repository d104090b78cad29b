#include "Platform/DBusMenuExporter.h"

#include <QAction>
#include <QActionGroup>
#include <QBuffer>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTimer>

namespace {

// The middle blue of the tray icon: it reads on a dark menu and a light one.
const QColor menuIconColor(0x4a, 0x90, 0xe2);
constexpr int menuIconSize = 16;

// Qt marks a mnemonic with "&", the protocol with "_".
QString protocolLabel(const QString& text)
{
    QString label;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&') {
                label += u'&';
                ++i;
            } else {
                label += u'_';
            }
        } else if (c == u'_') {
            label += QStringLiteral("__");
        } else {
            label += c;
        }
    }
    return label;
}

// The X keysym name of a key, as panels parse key combinations.
QString keysymName(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(u'a' + (key - Qt::Key_A)));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QString(QChar(u'0' + (key - Qt::Key_0)));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    static const QHash<int, QString> names{
        {Qt::Key_Space, QStringLiteral("space")},         {Qt::Key_Comma, QStringLiteral("comma")},
        {Qt::Key_Period, QStringLiteral("period")},       {Qt::Key_Minus, QStringLiteral("minus")},
        {Qt::Key_Plus, QStringLiteral("plus")},           {Qt::Key_Equal, QStringLiteral("equal")},
        {Qt::Key_Slash, QStringLiteral("slash")},         {Qt::Key_Backslash, QStringLiteral("backslash")},
        {Qt::Key_Semicolon, QStringLiteral("semicolon")}, {Qt::Key_Apostrophe, QStringLiteral("apostrophe")},
        {Qt::Key_BracketLeft, QStringLiteral("bracketleft")}, {Qt::Key_BracketRight, QStringLiteral("bracketright")},
        {Qt::Key_QuoteLeft, QStringLiteral("grave")},     {Qt::Key_Backspace, QStringLiteral("BackSpace")},
        {Qt::Key_Delete, QStringLiteral("Delete")},       {Qt::Key_Return, QStringLiteral("Return")},
        {Qt::Key_Enter, QStringLiteral("KP_Enter")},      {Qt::Key_Escape, QStringLiteral("Escape")},
        {Qt::Key_Tab, QStringLiteral("Tab")},             {Qt::Key_Left, QStringLiteral("Left")},
        {Qt::Key_Right, QStringLiteral("Right")},         {Qt::Key_Up, QStringLiteral("Up")},
        {Qt::Key_Down, QStringLiteral("Down")},           {Qt::Key_Home, QStringLiteral("Home")},
        {Qt::Key_End, QStringLiteral("End")},             {Qt::Key_PageUp, QStringLiteral("Page_Up")},
        {Qt::Key_PageDown, QStringLiteral("Page_Down")},  {Qt::Key_Insert, QStringLiteral("Insert")},
    };
    return names.value(key);
}

// The glyph in the middle blue inside a white rim one pixel wide: the blue
// reads on light and dark menus, the rim where the panel highlights the item
// in a blue of its own, which would swallow the glyph alone.
//
// The picture is the menu-icon size in pixels, whatever our own scale: the
// panel draws it in its own process at its own scale, and the protocol
// carries one plain picture without a scale (libdbusmenu, behind the GTK
// panels, brings any picture to 16 pixels and lets GTK scale that). A glyph
// drawn at our scale, twice the size at 2x, no longer matched the rim worked
// out around it: the rim framed the glyph's top-left quarter, stray white
// beside the glyph.
QByteArray tintedPng(const QIcon& icon)
{
    constexpr int rim = 1;
    const int glyphSize = menuIconSize - 2 * rim;
    QImage glyph = icon.pixmap(QSize(glyphSize, glyphSize), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (glyph.isNull())
        return {};
    {
        QPainter painter(&glyph);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(glyph.rect(), menuIconColor);
    }
    QImage image(menuIconSize, menuIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The rim: each pixel as opaque as the most opaque glyph pixel beside
    // it, made fuller, as a glyph's own edge is partly transparent.
    for (int y = 0; y < menuIconSize; ++y) {
        for (int x = 0; x < menuIconSize; ++x) {
            int alpha = 0;
            for (int gy = y - 2 * rim; gy <= y; ++gy)
                for (int gx = x - 2 * rim; gx <= x; ++gx)
                    if (gx >= 0 && gy >= 0 && gx < glyph.width() && gy < glyph.height())
                        alpha = std::max(alpha, qAlpha(glyph.pixel(gx, gy)));
            image.setPixel(x, y, qPremultiply(qRgba(255, 255, 255, std::min(255, 3 * alpha))));
        }
    }
    {
        QPainter painter(&image);
        painter.drawImage(rim, rim, glyph);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QVariantMap filtered(const QVariantMap& properties, const QStringList& names)
{
    if (names.isEmpty())
        return properties;
    QVariantMap kept;
    for (const QString& name : names)
        if (properties.contains(name))
            kept.insert(name, properties.value(name));
    return kept;
}

}  // namespace

DBusMenuExporter::DBusMenuExporter(QObject* parent)
    : QObject(parent)
{
    DBusMenuTypes::registerTypes();
}

QString DBusMenuExporter::textDirection() const
{
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

void DBusMenuExporter::setMenu(QMenu* menu)
{
    if (menu_)
        disconnect(menu_, nullptr, this, nullptr);
    menu_ = menu;
    actions_.clear();
    ids_.clear();
    changed_.clear();
    sent_.clear();
    if (menu_) {
        watch(menu_);
        validate(menu_);
        changed_.clear();  // the new layout carries them
    }
    ++revision_;
    Q_EMIT LayoutUpdated(revision_, 0);
}

void DBusMenuExporter::watch(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        idOf(action);
        if (action->menu())
            watch(action->menu());
    }
}

int DBusMenuExporter::idOf(QAction* action)
{
    if (const auto it = ids_.constFind(action); it != ids_.constEnd())
        return *it;
    const int id = nextId_++;
    ids_.insert(action, id);
    actions_.insert(id, action);
    connect(action, &QAction::changed, this, [this, id] {
        changed_.insert(id);
        if (flushPending_)
            return;
        flushPending_ = true;
        QTimer::singleShot(0, this, [this] { flushChanges(); });
    });
    connect(action, &QObject::destroyed, this, [this, action, id] {
        ids_.remove(action);
        actions_.remove(id);
        changed_.remove(id);
        sent_.remove(id);
    });
    return id;
}

QMenu* DBusMenuExporter::menuOf(int id) const
{
    if (id == 0)
        return menu_;
    const QPointer<QAction> action = actions_.value(id);
    return action ? action->menu() : nullptr;
}

// Runs the menu's own validation, as opening it on screen does. Nothing asks
// it to hide again: the panel's copy keeps the validated state.
void DBusMenuExporter::validate(QMenu* menu)
{
    if (menu)
        Q_EMIT menu->aboutToShow();
}

// An update names only the properties that changed since the panel last read
// the item: lxqt's importer cannot take some (a key, a toggle's kind) as an
// update and loses its next opening over them. A changed key comes with a
// new layout instead.
void DBusMenuExporter::flushChanges()
{
    flushPending_ = false;
    if (changed_.isEmpty())
        return;
    DBusMenuItemList updated;
    DBusMenuItemKeysList removed;
    bool layoutChanged = false;
    for (int id : std::as_const(changed_)) {
        const QPointer<QAction> action = actions_.value(id);
        // An item the panel has not read yet reaches it whole when it does.
        if (!action || !sent_.contains(id))
            continue;
        const QVariantMap now = propertiesOf(action);
        const QVariantMap before = sent_.value(id);
        sent_.insert(id, now);
        QVariantMap changes;
        for (auto it = now.begin(); it != now.end(); ++it)
            if (!before.contains(it.key()) || before.value(it.key()) != it.value())
                changes.insert(it.key(), it.value());
        QStringList gone;
        for (auto it = before.begin(); it != before.end(); ++it)
            if (!now.contains(it.key()))
                gone << it.key();
        if (changes.remove(QStringLiteral("shortcut")) || gone.removeAll(QStringLiteral("shortcut")))
            layoutChanged = true;
        if (!changes.isEmpty())
            updated << DBusMenuItem{id, changes};
        if (!gone.isEmpty())
            removed << DBusMenuItemKeys{id, gone};
    }
    changed_.clear();
    if (layoutChanged)
        Q_EMIT LayoutUpdated(++revision_, 0);
    else if (!updated.isEmpty() || !removed.isEmpty())
        Q_EMIT ItemsPropertiesUpdated(updated, removed);
}

DBusMenuShortcut DBusMenuExporter::shortcutOf(const QKeySequence& sequence, KeyNames keyNames)
{
    DBusMenuShortcut shortcut;
    for (int i = 0; i < sequence.count(); ++i) {
        const QKeyCombination combination = sequence[i];
        QString key = keysymName(combination.key());
        if (key.isEmpty())
            return {};
        // Qt's importer joins the parts with "+" and reads "plus" and
        // "minus" back itself, as libdbusmenu writes them.
        if (keyNames == KeyNames::qt && key != u"plus" && key != u"minus")
            key = QKeySequence(combination.key()).toString(QKeySequence::PortableText);
        QStringList parts;
        const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
        if (modifiers & Qt::ControlModifier)
            parts << QStringLiteral("Control");
        if (modifiers & Qt::AltModifier)
            parts << QStringLiteral("Alt");
        if (modifiers & Qt::ShiftModifier)
            parts << QStringLiteral("Shift");
        if (modifiers & Qt::MetaModifier)
            parts << QStringLiteral("Super");
        parts << key;
        shortcut << parts;
    }
    return shortcut;
}

QVariantMap DBusMenuExporter::propertiesOf(QAction* action, KeyNames keyNames)
{
    QVariantMap properties;
    if (action->isSeparator()) {
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        if (!action->isVisible())
            properties.insert(QStringLiteral("visible"), false);
        return properties;
    }
    properties.insert(QStringLiteral("label"), protocolLabel(action->text()));
    if (!action->isEnabled())
        properties.insert(QStringLiteral("enabled"), false);
    if (!action->isVisible())
        properties.insert(QStringLiteral("visible"), false);
    if (action->isCheckable()) {
        const bool radio = action->actionGroup() && action->actionGroup()->isExclusive();
        properties.insert(QStringLiteral("toggle-type"), radio ? QStringLiteral("radio") : QStringLiteral("checkmark"));
        properties.insert(QStringLiteral("toggle-state"), action->isChecked() ? 1 : 0);
    } else if (!action->icon().isNull()) {
        const QByteArray png = tintedPng(action->icon());
        if (!png.isEmpty())
            properties.insert(QStringLiteral("icon-data"), png);
    }
    const DBusMenuShortcut shortcut = shortcutOf(action->shortcut(), keyNames);
    if (!shortcut.isEmpty())
        properties.insert(QStringLiteral("shortcut"), QVariant::fromValue(shortcut));
    if (action->menu())
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    return properties;
}

QVariantMap DBusMenuExporter::sentProperties(int id, QAction* action, KeyNames keyNames)
{
    QVariantMap properties = propertiesOf(action);
    sent_.insert(id, properties);
    if (keyNames != KeyNames::x11 && properties.contains(QStringLiteral("shortcut")))
        properties.insert(QStringLiteral("shortcut"), QVariant::fromValue(shortcutOf(action->shortcut(), keyNames)));
    return properties;
}

// Whether the panel asking reads keys as Qt does: its process has Qt's D-Bus
// library, through which Qt's importer reads the menu. Asked once per panel.
DBusMenuExporter::KeyNames DBusMenuExporter::keyNamesOfCaller()
{
    if (!calledFromDBus() || !connection().interface())
        return KeyNames::x11;
    const QString caller = message().service();
    if (const auto known = callers_.constFind(caller); known != callers_.constEnd())
        return *known;
    KeyNames keyNames = KeyNames::x11;
    const QDBusReply<uint> pid = connection().interface()->servicePid(caller);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid.isValid() ? pid.value() : 0));
    if (pid.isValid() && maps.open(QIODevice::ReadOnly)) {
        const QByteArray mapped = maps.readAll();
        if (mapped.contains("libQt5DBus.so") || mapped.contains("libQt6DBus.so"))
            keyNames = KeyNames::qt;
    }
    callers_.insert(caller, keyNames);
    return keyNames;
}

DBusMenuLayoutItem DBusMenuExporter::layoutOf(int id, QMenu* menu, int depth, const QStringList& names, KeyNames keyNames)
{
    DBusMenuLayoutItem item;
    item.id = id;
    if (id == 0) {
        item.properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (const QPointer<QAction> action = actions_.value(id)) {
        item.properties = filtered(sentProperties(id, action, keyNames), names);
    }
    if (!menu || depth == 0)
        return item;
    for (QAction* child : menu->actions())
        item.children << layoutOf(idOf(child), child->menu(), depth < 0 ? -1 : depth - 1, names, keyNames);
    return item;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames, DBusMenuLayoutItem& layout)
{
    layout = layoutOf(parentId, menuOf(parentId), recursionDepth, propertyNames, keyNamesOfCaller());
    return revision_;
}

DBusMenuItemList DBusMenuExporter::GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames)
{
    DBusMenuItemList items;
    for (int id : ids) {
        if (id == 0) {
            items << DBusMenuItem{0, filtered({{QStringLiteral("children-display"), QStringLiteral("submenu")}}, propertyNames)};
        } else if (const QPointer<QAction> action = actions_.value(id)) {
            items << DBusMenuItem{id, filtered(sentProperties(id, action, keyNamesOfCaller()), propertyNames)};
        }
    }
    return items;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name)
{
    const QPointer<QAction> action = actions_.value(id);
    return QDBusVariant(action ? propertiesOf(action, keyNamesOfCaller()).value(name) : QVariant());
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant&, uint)
{
    const QPointer<QAction> action = actions_.value(id);
    if (eventId == QLatin1String("opened")) {
        validate(menuOf(id));
        flushChanges();
        return;
    }
    // Only what the user could have clicked: a panel may send a click for an
    // item its copy still shows, or for any id at all.
    if (eventId != QLatin1String("clicked") || !action || action->menu() || action->isSeparator() ||
        !action->isEnabled() || !action->isVisible())
        return;
    // After this call has returned: the command may replace the whole menu.
    QTimer::singleShot(0, action, [action] {
        if (action)
            action->trigger();
    });
}

QList<int> DBusMenuExporter::EventGroup(const DBusMenuEventList& events)
{
    QList<int> unknown;
    for (const DBusMenuEvent& event : events) {
        if (event.id != 0 && !actions_.value(event.id))
            unknown << event.id;
        else
            Event(event.id, event.eventId, event.data, event.timestamp);
    }
    return unknown;
}

bool DBusMenuExporter::AboutToShow(int id)
{
    validate(menuOf(id));
    flushChanges();  // the changes reach the panel before this answer does
    return false;
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
{
    for (int id : ids) {
        if (id != 0 && !actions_.value(id))
            idErrors << id;
        else
            validate(menuOf(id));
    }
    flushChanges();
    return {};
}
