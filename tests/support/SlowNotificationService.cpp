/*
 * Plays a notification daemon on a bus: serveOn() exports the slots, Notify() records each summary
 * and leaves its reply to a timer, and the destructor gives up the name and the connection. Since
 * nothing blocks, the other slots still answer while notifications wait.
 */
#include "support/SlowNotificationService.h"

#include <QDBusMessage>
#include <QTimer>

SlowNotificationService::SlowNotificationService(int answerAfter)
    : answerAfterMs(answerAfter)
{
}

SlowNotificationService::~SlowNotificationService()
{
    if (connectionName_.isEmpty())
        return;
    QDBusConnection(connectionName_).unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool SlowNotificationService::serveOn(const QString& address, const QString& connectionName)
{
    connectionName_ = connectionName;
    QDBusConnection serving = QDBusConnection::connectToBus(address, connectionName);
    // The object is registered before the name, so a client that sees the name appear finds the
    // object there.
    return serving.isConnected()
        && serving.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this, QDBusConnection::ExportAllSlots)
        && serving.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

uint SlowNotificationService::Notify(const QString&, uint, const QString&, const QString& summary, const QString&,
                                     const QStringList&, const QVariantMap&, int)
{
    summaries << summary;
    // The first notification gets 41, the second 42. A repeated summary gets a new id, and idOf
    // keeps the latest.
    const uint id = uint(summaries.size()) + 40;
    idOf.insert(summary, id);
    // Qt now ignores the 0 returned below; with a negative delay the caller gets no reply.
    setDelayedReply(true);
    if (answerAfterMs >= 0) {
        QDBusMessage reply = message().createReply(QVariant::fromValue(id));
        QDBusConnection bus = connection();
        QTimer::singleShot(answerAfterMs, this, [this, bus, reply]() mutable {
            bus.send(reply);
            ++answered;
        });
    }
    return 0;
}

void SlowNotificationService::CloseNotification(uint id)
{
    closed << id;
}

QString SlowNotificationService::GetServerInformation(QString& vendor, QString& version, QString& specificationVersion)
{
    vendor = QStringLiteral("Pelloquin tests");
    version = QStringLiteral("1");
    specificationVersion = QStringLiteral("1.2");
    return QStringLiteral("slow stand-in");
}

QStringList SlowNotificationService::GetCapabilities()
{
    return {QStringLiteral("body")};
}
