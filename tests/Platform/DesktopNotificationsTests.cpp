// Whether a notification reached anyone is the service's answer, never the
// mere existence of a session bus: on a bus where nobody owns the
// notification service (a bare window-manager session) a post says it was
// not shown, soon and without blocking; once a service takes the name, it
// says shown, and the service got the words; once it goes, not shown again.
// A service that takes the call and answers late, or never, counts as absent
// at the limit, not at D-Bus's own 25 s; one that answers late has its
// notification withdrawn only where the caller has told the user otherwise
// meanwhile: else the late notification is all the user gets.
#include "Platform/DesktopNotifications.h"
#include "support/BareSessionBus.h"
#include "support/SlowNotificationService.h"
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

// Posts one notification and gives back the answer, or nothing when none
// came; `toldOtherwise` is what the caller says if the service answers late.
std::optional<bool> postAndWait(DesktopNotifications& notifications, const QString& title, bool toldOtherwise = true)
{
    std::optional<bool> answer;
    notifications.post(title, QStringLiteral("No space left on device"), QString(), [&](bool shown) { answer = shown; },
                       [toldOtherwise] { return toldOtherwise; });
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

// A call given up on at the limit is not forgotten: a service that shows it
// on waking has it withdrawn where the user was told another way, so that
// the user sees the notice once; where nothing else told it, it stays.
TEST_F(DesktopNotificationsTest, AServiceThatAnswersLateOrNeverCountsAsAbsentAtTheLimit)
{
    ASSERT_TRUE(bus_->running()) << bus_->problem().toStdString();
    struct Case {
        const char* name;
        int answerAfterMs;
        bool toldOtherwise;
        bool withdrawn;
    };
    const Case cases[] = {
        {"never", -1, true, false},
        {"late, told otherwise", DesktopNotifications::answerTimeoutMs + 1500, true, true},
        {"late, told nowhere else", DesktopNotifications::answerTimeoutMs + 1500, false, false},
    };
    int served = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("slow-service-%1").arg(++served);
        SlowNotificationService service(c.answerAfterMs);
        ASSERT_TRUE(service.serveOn(bus_->address(), name));
        DesktopNotifications notifications;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(postAndWait(notifications, name, c.toldOtherwise), std::optional<bool>(false));
        EXPECT_GE(clock.elapsed(), DesktopNotifications::answerTimeoutMs - 500) << "gave up on a service that was still to answer";
        EXPECT_LT(clock.elapsed(), DesktopNotifications::answerTimeoutMs + 3000) << "waited past the limit";
        EXPECT_EQ(service.summaries, QStringList{name});
        if (c.answerAfterMs >= 0) {
            ASSERT_TRUE(TestEnvironment::waitFor([&] { return service.answered == 1; }, std::chrono::seconds(10)));
        }
        if (c.withdrawn) {
            EXPECT_TRUE(TestEnvironment::waitFor([&] { return !service.closed.isEmpty(); }, std::chrono::seconds(10)))
                << "the late notification stays on screen beside the one told instead";
            EXPECT_EQ(service.closed, QList<uint>{41});
        } else {
            EXPECT_TRUE(TestEnvironment::staysFalseFor([&] { return !service.closed.isEmpty(); }, std::chrono::milliseconds(1000)))
                << "withdrawn, though nothing else told the user";
        }
    }
}

#include "DesktopNotificationsTests.moc"
