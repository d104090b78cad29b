// Whether a notification reached anyone is the service's answer, never the
// mere existence of a session bus: on a bus where nobody owns the
// notification service (a bare window-manager session) a post says it was
// not shown, soon and without blocking; once a service takes the name, it
// says shown, and the service got the words; once it goes, not shown again.
#include "Platform/DesktopNotifications.h"
#include "support/BareSessionBus.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <optional>

namespace {

class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList summaries;
public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body, const QStringList&,
                const QVariantMap&, int)
    {
        summaries << summary + QStringLiteral(": ") + body;
        return uint(summaries.size());
    }
};

// Posts one notification and gives back the answer, or nothing when none came.
std::optional<bool> postAndWait(DesktopNotifications& notifications, const QString& title)
{
    std::optional<bool> answer;
    notifications.post(title, QStringLiteral("No space left on device"), QString(), [&](bool shown) { answer = shown; });
    TestEnvironment::waitFor([&] { return answer.has_value(); }, std::chrono::seconds(10));
    return answer;
}

}  // namespace

TEST(DesktopNotifications, SaysWhetherAServiceTookTheNotification)
{
    BareSessionBus bus;
    ASSERT_TRUE(bus.running()) << bus.problem().toStdString();
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    DesktopNotifications notifications;

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(postAndWait(notifications, "nobody there"), std::optional<bool>(false));
    EXPECT_LT(clock.elapsed(), DesktopNotifications::answerTimeoutMs) << "an absent service was waited for";
    std::optional<bool> granted;
    notifications.requestAuthorization([&](bool answer) { granted = answer; });
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return granted.has_value(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(*granted);

    NotificationService service;
    {
        QDBusConnection serving = QDBusConnection::connectToBus(bus.address(), QStringLiteral("notification-service"));
        ASSERT_TRUE(serving.isConnected());
        ASSERT_TRUE(serving.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serving.registerService(QStringLiteral("org.freedesktop.Notifications")));
        EXPECT_EQ(postAndWait(notifications, "a service started"), std::optional<bool>(true));
        EXPECT_EQ(service.summaries, QStringList{"a service started: No space left on device"});
        serving.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
    EXPECT_EQ(postAndWait(notifications, "the service went"), std::optional<bool>(false));
    EXPECT_EQ(service.summaries.size(), 1);
}

#include "DesktopNotificationsTests.moc"
