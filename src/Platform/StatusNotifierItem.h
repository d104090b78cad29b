#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

class QMenu;
class StatusNotifierService;

// The tray icon on desktops whose panel hosts status-notifier items over
// D-Bus (xfce4-panel, KDE, and GNOME with its extension): the icon and the
// menu are served by us, so the panel draws the very menu the program
// builds, with its keys, enabling and check marks. Desktops without such a
// host keep the embedded tray icon.
class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    // True when the session bus has a status-notifier watcher with a host
    // that draws the items.
    static bool isHostAvailable();

    StatusNotifierItem(const QIcon& icon, const QString& title, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Puts the item on the bus and registers it with the watcher; false when
    // the bus refused it.
    bool show();
    // The menu the panel draws; validated before each opening and whenever it is set.
    void setMenu(QMenu* menu);
    // The text a panel shows when the pointer rests on the icon.
    void setToolTip(const QString& text);

Q_SIGNALS:
    // The panel asked for the menu; it opens at this point of the screen, in
    // Qt's logical pixels: where the user clicked.
    void menuRequested(QPoint screenPoint);

private:
    StatusNotifierService* service_;
};
