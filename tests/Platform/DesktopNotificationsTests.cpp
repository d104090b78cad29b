// Whether a notification reached anyone is the service's answer, never the
// mere existence of a session bus: on a bus where nobody owns the
// notification service (a bare window-manager session) a post says it was
// not shown, soon and without blocking; once a service takes the name, it
// says shown, and the service got the words; once it goes, not shown again.
// A service that takes the call and answers late, or never, counts as absent
// at the limit, not at D-Bus's own 25 s; one that answers late has its
// notification withdrawn, since the caller has told the user otherwise.
#include "Platform/DesktopNotifications.h"
#include "support/BareSessionBus.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QTimer>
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

// A service that takes each call and answers it `answerAfterMs` later, or
// never (a negative delay), as a paused or busy daemon does.
class SlowNotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    int answerAfterMs = -1;
    QStringList summaries;
    QList<uint> closed;
public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString&, const QStringList&,
                const QVariantMap&, int)
    {
        summaries << summary;
        const uint id = uint(summaries.size()) + 40;
        setDelayedReply(true);
        if (answerAfterMs >= 0) {
            QDBusMessage reply = message().createReply(QVariant::fromValue(id));
            QDBusConnection bus = connection();
            QTimer::singleShot(answerAfterMs, this, [bus, reply]() mutable { bus.send(reply); });
        }
        return 0;
    }
    void CloseNotification(uint id) { closed << id; }
};

// The private bus every case here shares: the program's session bus is
// chosen once per process.
class DesktopNotificationsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bus_ = new BareSessionBus;
        if (bus_->running())
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete bus_;
        bus_ = nullptr;
    }
    static BareSessionBus* bus_;
};
BareSessionBus* DesktopNotificationsTest::bus_ = nullptr;

// Posts one notification and gives back the answer, or nothing when none came.
std::optional<bool> postAndWait(DesktopNotifications& notifications, const QString& title)
{
    std::optional<bool> answer;
    notifications.post(title, QStringLiteral("No space left on device"), QString(), [&](bool shown) { answer = shown; });
    TestEnvironment::waitFor([&] { return answer.has_value(); }, std::chrono::seconds(10));
    return answer;
}

}  // namespace

TEST_F(DesktopNotificationsTest, SaysWhetherAServiceTookTheNotification)
{
    ASSERT_TRUE(bus_->running()) << bus_->problem().toStdString();
    const BareSessionBus& bus = *bus_;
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

// A service that answers late or never counts as absent once the limit
// passes, and a notification it takes after the limit is withdrawn: the
// user, told by our window instead, never sees the notice twice.
TEST_F(DesktopNotificationsTest, AServiceThatAnswersLateOrNeverCountsAsAbsentAtTheLimit)
{
    ASSERT_TRUE(bus_->running()) << bus_->problem().toStdString();
    struct Case {
        const char* name;
        int answerAfterMs;
        bool withdrawn;
    };
    const Case cases[] = {
        {"never", -1, false},
        {"late", DesktopNotifications::answerTimeoutMs + 1500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlowNotificationService service;
        service.answerAfterMs = c.answerAfterMs;
        const QString name = QStringLiteral("slow-service-") + QString::fromLatin1(c.name);
        {
            QDBusConnection serving = QDBusConnection::connectToBus(bus_->address(), name);
            ASSERT_TRUE(serving.isConnected());
            ASSERT_TRUE(serving.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                               QDBusConnection::ExportAllSlots));
            ASSERT_TRUE(serving.registerService(QStringLiteral("org.freedesktop.Notifications")));
            DesktopNotifications notifications;
            QElapsedTimer clock;
            clock.start();
            EXPECT_EQ(postAndWait(notifications, name), std::optional<bool>(false));
            EXPECT_GE(clock.elapsed(), DesktopNotifications::answerTimeoutMs - 500) << "gave up on a service that was still to answer";
            EXPECT_LT(clock.elapsed(), DesktopNotifications::answerTimeoutMs + 3000) << "waited past the limit";
            EXPECT_EQ(service.summaries, QStringList{name});
            if (c.withdrawn)
                EXPECT_TRUE(TestEnvironment::waitFor([&] { return !service.closed.isEmpty(); }, std::chrono::seconds(10)))
                    << "the late notification stays on screen beside the one told instead";
            else
                EXPECT_TRUE(TestEnvironment::staysFalseFor([&] { return !service.closed.isEmpty(); }, std::chrono::milliseconds(500)));
            if (c.withdrawn && !service.closed.isEmpty())
                EXPECT_EQ(service.closed, QList<uint>{41});
            serving.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        }
        QDBusConnection::disconnectFromBus(name);
    }
}

#include "DesktopNotificationsTests.moc"
