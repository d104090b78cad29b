#pragma once

#include "Platform/DBusMenuTypes.h"

#include <QAction>
#include <QDBusContext>
#include <QHash>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSet>

// Serves a QMenu to a panel over D-Bus (com.canonical.dbusmenu), the way a
// status-notifier tray draws an application's menu. What the panel shows is
// the menu itself: each item's exact label, key combination, enabling and
// check mark. A checkable item shows its state as the protocol's one check
// mark and leaves out its picture (which draws the check on our own menus);
// pictures are tinted a middle blue that reads on dark and light menus alike,
// inside a white rim that keeps them readable on the panel's highlight.
// Before the panel opens a menu, and whenever a new menu is set, the menu's
// own validation runs, so enabling never goes stale even with a panel that
// never asks.
class DBusMenuExporter : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    explicit DBusMenuExporter(QObject* parent = nullptr);

    // The menu served from now on; the panel is told its layout changed.
    void setMenu(QMenu* menu);
    QMenu* menu() const { return menu_; }

    // How a panel reads the name of a key. The protocol leaves it open:
    // libdbusmenu (xfce4-panel, mate-panel) takes X keysym names ("comma",
    // "BackSpace"), Qt's importer (lxqt-panel, KDE) Qt's own (",",
    // "Backspace"); each loses the key it cannot read. Modifiers are named
    // alike for both.
    enum class KeyNames { x11, qt };

    // The properties of `action` as the panel receives them (for tests too).
    static QVariantMap propertiesOf(QAction* action, KeyNames keyNames = KeyNames::x11);
    // A key combination in the names the protocol uses: modifiers "Control",
    // "Alt", "Shift", "Super", then the key's name.
    static DBusMenuShortcut shortcutOf(const QKeySequence& sequence, KeyNames keyNames = KeyNames::x11);

    uint version() const { return 3; }
    QString textDirection() const;
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    Q_SCRIPTABLE uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                DBusMenuLayoutItem& layout);
    Q_SCRIPTABLE DBusMenuItemList GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    Q_SCRIPTABLE QDBusVariant GetProperty(int id, const QString& name);
    Q_SCRIPTABLE void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    Q_SCRIPTABLE QList<int> EventGroup(const DBusMenuEventList& events);
    Q_SCRIPTABLE bool AboutToShow(int id);
    Q_SCRIPTABLE QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

Q_SIGNALS:
    Q_SCRIPTABLE void ItemsPropertiesUpdated(const DBusMenuItemList& updatedProps, const DBusMenuItemKeysList& removedProps);
    Q_SCRIPTABLE void LayoutUpdated(uint revision, int parent);
    Q_SCRIPTABLE void ItemActivationRequested(int id, uint timestamp);

private:
    int idOf(QAction* action);
    QMenu* menuOf(int id) const;
    DBusMenuLayoutItem layoutOf(int id, QMenu* menu, int depth, const QStringList& names, KeyNames keyNames);
    // The properties of the item `id` sent to a panel that reads keys so,
    // remembered as sent.
    QVariantMap sentProperties(int id, QAction* action, KeyNames keyNames);
    KeyNames keyNamesOfCaller();
    void watch(QMenu* menu);
    void validate(QMenu* menu);
    void flushChanges();

    QPointer<QMenu> menu_;
    QHash<int, QPointer<QAction>> actions_;
    QHash<QAction*, int> ids_;
    QSet<int> changed_;
    QHash<int, QVariantMap> sent_;  // each item's properties as the panel last read them
    QHash<QString, KeyNames> callers_;  // by bus name
    int nextId_ = 1;
    uint revision_ = 1;
    bool flushPending_ = false;
};
