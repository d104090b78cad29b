#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>

// The part of a panel that status-notifier items register with
// (org.kde.StatusNotifierWatcher), on this desktop's session bus for as long
// as it lives, reporting a host that draws them. Records the items that
// register, by their bus name.
class PanelTrayWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    PanelTrayWatcher();
    ~PanelTrayWatcher() override;

    // True once it owns the watcher's name on the bus.
    bool ok() const { return ok_; }
    bool isHostRegistered() const { return true; }
    QStringList items() const { return items_; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service);
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString& service);

Q_SIGNALS:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString& service);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();

private:
    bool ok_ = false;
    QStringList items_;
};
