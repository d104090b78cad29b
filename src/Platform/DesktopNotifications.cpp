#include "Platform/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTimer>
#include <QVariantMap>

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

// The answer to `call` goes to `answered` on the GUI thread: true for a
// reply, false for an error, a timeout or no bus at all.
void callThen(QObject* context, const QString& method, const QVariantList& arguments, std::function<void(bool)> answered)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QTimer::singleShot(0, context, [answered] { answered(false); });
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, DesktopNotifications::answerTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, answered] {
        answered(!watcher->isError());
        watcher->deleteLater();
    });
}
}  // namespace

DesktopNotifications& DesktopNotifications::shared()
{
    static DesktopNotifications* notifications = new DesktopNotifications();  // lives until exit
    return *notifications;
}

void DesktopNotifications::requestAuthorization(std::function<void(bool)> completion)
{
    callThen(this, QStringLiteral("GetServerInformation"), {}, std::move(completion));
}

void DesktopNotifications::post(const QString& title, const QString& body, const QString& soundName,
                                std::function<void(bool)> shown)
{
    QVariantMap hints;
    if (!soundName.isEmpty())
        hints.insert(QStringLiteral("sound-name"), soundName);
    const QVariantList arguments{QStringLiteral("Pelloquin"), 0u, QStringLiteral("camera-photo"), title, body,
                                 QStringList(), hints, -1};
    // The GUI thread never waits for the service; its answer comes as an event.
    callThen(this, QStringLiteral("Notify"), arguments, [shown = std::move(shown)](bool taken) {
        if (shown)
            shown(taken);
    });
}
