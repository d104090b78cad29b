#include "Platform/DesktopNotifications.h"

#include "Core/Logger.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTimer>
#include <QVariantMap>

#include <memory>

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
                                std::function<void(bool)> shown, std::function<bool()> toldOtherwise)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QTimer::singleShot(0, this, [shown = std::move(shown)] {
            if (shown)
                shown(false);
        });
        return;
    }
    QVariantMap hints;
    if (!soundName.isEmpty())
        hints.insert(QStringLiteral("sound-name"), soundName);
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    call.setArguments({QStringLiteral("Pelloquin"), 0u, QStringLiteral("camera-photo"), title, body, QStringList(), hints, -1});
    // The caller hears at the limit; the call itself waits much longer. A
    // service that answers after the limit (one started on demand on a busy
    // machine, or one that was paused) shows the notification all the same;
    // where the caller has told the user some other way by then, the late
    // one is withdrawn, so that the user is told once.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, lateAnswerMs), this);
    auto decided = std::make_shared<bool>(false);
    auto* limit = new QTimer(watcher);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, watcher, [decided, shown] {
        *decided = true;
        if (shown)
            shown(false);
    });
    limit->start(answerTimeoutMs);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, decided, shown, toldOtherwise, title] {
        watcher->deleteLater();
        if (!*decided) {
            *decided = true;
            if (shown)
                shown(!watcher->isError());
            return;
        }
        if (!watcher->isError())
            answeredLate(watcher->reply(), title, toldOtherwise && toldOtherwise());
    });
}

void DesktopNotifications::answeredLate(const QDBusMessage& reply, const QString& title, bool toldOtherwise)
{
    if (!toldOtherwise) {
        Logger::shared().info(QStringLiteral("The notification service answered after the limit; its notification stays, "
                                             "nothing else told it: ") + title);
        return;
    }
    const QVariantList answer = reply.arguments();
    const uint id = answer.isEmpty() ? 0 : answer.first().toUInt();
    if (id == 0) {
        Logger::shared().warning(QStringLiteral("The notification service answered after the limit without a notification to withdraw: ") + title);
        return;
    }
    QDBusMessage close = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("CloseNotification"));
    close.setArguments({id});
    QDBusConnection::sessionBus().call(close, QDBus::NoBlock);
    Logger::shared().warning(QStringLiteral("The notification service answered after the limit and its notification was withdrawn; it had been told otherwise: ") + title);
}
