#pragma once

#include "Platform/DBusMenuTypes.h"

#include <QDBusObjectPath>
#include <QIcon>
#include <QObject>
#include <QPoint>

class DBusMenuExporter;
class QDBusServiceWatcher;
class QMenu;

// The object a panel's status-notifier host talks to: the item's icon and
// title, and its menu at /MenuBar (DBusMenuExporter). StatusNotifierItem is
// its face to the rest of the program, which never sees D-Bus.
class StatusNotifierService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(DBusImageList IconPixmap READ iconPixmap)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString OverlayIconName READ noIconName)
    Q_PROPERTY(DBusImageList OverlayIconPixmap READ noIconPixmap)
    Q_PROPERTY(QString AttentionIconName READ noIconName)
    Q_PROPERTY(DBusImageList AttentionIconPixmap READ noIconPixmap)
    Q_PROPERTY(QString AttentionMovieName READ noIconName)
    Q_PROPERTY(DBusToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menuPath)

public:
    // True when the session bus has a status-notifier watcher with a host
    // that draws the items (asked once, at start).
    static bool isHostAvailable();

    StatusNotifierService(const QIcon& icon, const QString& title, QObject* parent = nullptr);
    ~StatusNotifierService() override;

    // Puts the item on the bus and registers it with the watcher; false when
    // the bus refused the names.
    bool show();
    void setMenu(QMenu* menu);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("pelloquin"); }
    QString title() const { return title_; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    // The icon by name (the one installed into the hicolor theme), where a
    // panel can find it; hosts that draw only names (the Ayatana indicator)
    // show a placeholder for a pixmap alone, others draw only the pixmap.
    QString iconName() const { return iconName_; }
    DBusImageList iconPixmap() const;
    // The folder holding our hicolor icons when they are not where panels
    // look anyway (the program started from its build folder).
    QString iconThemePath() const { return iconThemePath_; }
    QString noIconName() const { return {}; }
    DBusImageList noIconPixmap() const { return {}; }
    DBusToolTip toolTip() const { return {QString(), {}, title_, toolTipText_}; }
    void setToolTip(const QString& text);
    bool itemIsMenu() const { return true; }
    QDBusObjectPath menuPath() const;

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void SecondaryActivate(int x, int y);
    Q_SCRIPTABLE void ContextMenu(int x, int y);
    Q_SCRIPTABLE void Scroll(int delta, const QString& orientation);

Q_SIGNALS:
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewStatus(const QString& status);
    Q_SCRIPTABLE void NewToolTip();
    // The panel asked for the menu; the point is where it opens, in Qt's
    // logical pixels.
    void menuRequested(QPoint screenPoint);

private:
    void registerWithWatcher();
    void findIcon();
    QPoint menuPoint(int x, int y) const;

    QIcon icon_;
    QString title_;
    QString toolTipText_;
    QString iconName_;
    QString iconThemePath_;
    QString serviceName_;
    DBusMenuExporter* exporter_ = nullptr;
    QDBusServiceWatcher* watcher_ = nullptr;
    bool shown_ = false;
};
