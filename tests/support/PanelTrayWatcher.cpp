/*
 * Puts a tray watcher on the session bus for the object's lifetime, listing each item that calls
 * in and announcing it by signal.
 */
#include "support/PanelTrayWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {
const QString serviceName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString objectPath = QStringLiteral("/StatusNotifierWatcher");
}  // namespace

PanelTrayWatcher::PanelTrayWatcher()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object is exported before the name is claimed, so a client that sees the name appear
    // finds the object behind it.
    ok_ = bus.registerObject(objectPath, this,
                             QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals |
                                 QDBusConnection::ExportAllProperties) &&
          bus.registerService(serviceName);
}

PanelTrayWatcher::~PanelTrayWatcher()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(serviceName);
    bus.unregisterObject(objectPath);
}

void PanelTrayWatcher::RegisterStatusNotifierItem(const QString& service)
{
    // An item may name itself by its object path alone; then its bus name is the sender's.
    const QString name = service.startsWith(u'/') ? message().service() : service;
    // A call with "/StatusNotifierItem" from :1.42 is listed and announced as :1.42; a service
    // without a leading slash is kept as given.
    items_ << name;
    Q_EMIT StatusNotifierItemRegistered(name);
}

void PanelTrayWatcher::RegisterStatusNotifierHost(const QString&)
{
    Q_EMIT StatusNotifierHostRegistered();
}
