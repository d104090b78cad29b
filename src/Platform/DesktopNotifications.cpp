#include "Platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
}  // namespace

DesktopNotifications& DesktopNotifications::shared()
{
    static DesktopNotifications* notifications = new DesktopNotifications();  // lives until exit
    return *notifications;
}

void DesktopNotifications::requestAuthorization(std::function<void(bool)> completion)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        completion(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetServerInformation"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, completion] {
        completion(!watcher->isError());
        watcher->deleteLater();
    });
}

bool DesktopNotifications::post(const QString& title, const QString& body, const QString& soundName)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QVariantMap hints;
    if (!soundName.isEmpty())
        hints.insert(QStringLiteral("sound-name"), soundName);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    call << QStringLiteral("Pelloquin") << 0u << QStringLiteral("camera-photo") << title << body << QStringList() << hints << -1;
    // Fire and forget: the GUI thread never waits for the service.
    bus.asyncCall(call);
    return true;
}
