// Notices the program gives on its own reach the user whether or not the
// desktop runs a notification service: through the service where one
// answers, else in a small window of ours that leaves the keyboard where it
// is and goes by itself; the log says which told the user. A note closed
// while its text is not on disk is told at its close, even after its strip
// has said so. A service that answers only after the limit has its late
// notification withdrawn where our window told the same news meanwhile, so
// the user is told once; the start-up notification, told nowhere else, stays.
#include "support/BareSessionBus.h"
#include "support/FullDisk.h"
#include "support/JourneySupport.h"
#include "support/NotificationWatch.h"
#include "support/SlowNotificationService.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>

#include <csignal>

using namespace Journey;

namespace {

const QString noSpace = QStringLiteral("No space left on device");
const QString toldInOurWindow = QStringLiteral("No notification service answered; told the user in a notice window: ");
const QString toldByTheService = QStringLiteral("Told the user through the desktop's notifications: ");

enum class Desk { withNotificationService, withoutNotificationService };

class NoticeWindowJourney : public JourneyTest, public ::testing::WithParamInterface<Desk> {
protected:
    // The program's environment on a desktop with or without a service; a
    // bare session bus stands for a window-manager session without one.
    QProcessEnvironment session()
    {
        QProcessEnvironment extra;
        if (GetParam() == Desk::withoutNotificationService) {
            bareBus_ = std::make_unique<BareSessionBus>();
            if (bareBus_->running())
                extra.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bareBus_->address());
        }
        return extra;
    }
    bool sessionReady() const { return GetParam() == Desk::withNotificationService || (bareBus_ && bareBus_->running()); }

    // Waits until the user has been told `title`, the way this desktop
    // allows, and checks that the keyboard stayed in the window named
    // `keyboardIn`.
    void expectTold(NotificationWatch& service, const QString& title, const QString& saying, const QString& keyboardIn)
    {
        if (GetParam() == Desk::withNotificationService) {
            ASSERT_TRUE(TestEnvironment::waitFor([&] { return !service.titled(title).isEmpty(); }, 20s)) << "not told";
            EXPECT_TRUE(service.titled(title).first().body.contains(saying)) << service.titled(title).first().body.toStdString();
            EXPECT_TRUE(waitForLog(toldByTheService + title)) << logText().right(2000).toStdString();
            EXPECT_TRUE(windowsNamed(title).isEmpty()) << "told twice, in our window too";
        } else {
            ASSERT_TRUE(waitForWindowNamed(title, 20s)) << "no notice window: " << logText().right(2000).toStdString();
            screenshot(QStringLiteral("notice-window"));
            EXPECT_TRUE(waitForLog(toldInOurWindow + title)) << logText().right(2000).toStdString();
            EXPECT_EQ(logCount(toldByTheService), 0) << "the log says a service told the user where none runs";
            const QString shown = textOnScreen(windowsNamed(title).first().frame);
            EXPECT_TRUE(shown.contains(title, Qt::CaseInsensitive)) << "the notice does not show its title: " << shown.toStdString();
        }
        if (!keyboardIn.isEmpty()) {
            EXPECT_TRUE(waitForActiveWindowNamed(keyboardIn, 2s)) << "the notice took the keyboard: " << activeWindow().toStdString();
        }
    }

private:
    std::unique_ptr<BareSessionBus> bareBus_;
};

// Settings cut off in the middle of a value, as a full disk leaves them.
bool damagePreferences(const QString& profile)
{
    const QString folder = profile + QStringLiteral("/.config/MorrowFell/Pelloquin");
    QFile file(folder + QStringLiteral("/preferences.json"));
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly)
        && file.write("{\"ShowInDock\": false, \"PlaySounds\": fal") > 0;
}

}  // namespace

// The note had shown its "Not saved" strip; its close took the strip away
// and said nothing, so a logout then lost its text without a word.
TEST_P(NoticeWindowJourney, ANoteClosedAfterItsStripShowedIsToldAtItsClose)
{
    FullDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    NotificationWatch service;
    ASSERT_TRUE(service.isWatching());
    writePreferences(setUpDone());
    QProcessEnvironment extra = session();
    ASSERT_TRUE(sessionReady()) << "no bare session bus";
    extra.insert(QStringLiteral("XDG_DATA_HOME"), disk.path());
    startReadyProgram({}, extra);
    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("New PelloquinNote"), &why)) << why.toStdString();
    const QString noteTitle = QStringLiteral("Pelloquin Note");
    ASSERT_TRUE(waitForActiveWindowNamed(noteTitle)) << "the note did not take the keyboard";
    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(xdotool({"type", "kept only in memory"}));
    ASSERT_TRUE(waitForLog(QStringLiteral("Error saving history: ") + noSpace)) << "the typing was saved on a full disk?";
    screenshot(QStringLiteral("strip-shown"));
    const QString title = QStringLiteral("Sticky Note Not Saved");
    ASSERT_TRUE(windowsNamed(title).isEmpty()) << "told while the strip says it";
    EXPECT_TRUE(service.titled(title).isEmpty()) << "told while the strip says it";

    ASSERT_TRUE(chooseFromNoteMenu(noteTitle, 1)) << "the note's menu did not open";
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return windowsNamed(noteTitle).isEmpty(); })) << "the note stayed on screen";
    expectTold(service, title, noSpace, QString());
    EXPECT_EQ(logCount(toldInOurWindow + title) + logCount(toldByTheService + title), 1) << "told more than once";
}

// Damaged settings bring the first-run window back: without a notification
// service, our own window says why, beside it, and the first-run window
// keeps the keyboard.
TEST_P(NoticeWindowJourney, DamagedSettingsAreToldBesideTheWelcomeWindow)
{
    NotificationWatch service;
    ASSERT_TRUE(service.isWatching());
    ASSERT_TRUE(damagePreferences(profilePath()));
    const QProcessEnvironment extra = session();
    ASSERT_TRUE(sessionReady()) << "no bare session bus";
    startProgram({}, extra);
    const QString welcome = QStringLiteral("Welcome to Pelloquin");
    ASSERT_TRUE(waitForWindowNamed(welcome)) << "no first-run window on the defaults";
    expectTold(service, QStringLiteral("Settings Could Not Be Read"), QStringLiteral("default settings"), welcome);
}

INSTANTIATE_TEST_SUITE_P(Desks, NoticeWindowJourney,
                         ::testing::Values(Desk::withNotificationService, Desk::withoutNotificationService),
                         [](const ::testing::TestParamInfo<Desk>& info) {
                             return info.param == Desk::withNotificationService ? "WithService" : "WithoutService";
                         });

namespace {

// The desktop's notification daemon, paused (SIGSTOP) while it lives, as a
// daemon that answers late: one started on demand on a busy machine.
class PausedNotificationService {
public:
    PausedNotificationService()
    {
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        const QDBusReply<uint> owner = bus ? bus->servicePid(QStringLiteral("org.freedesktop.Notifications")) : QDBusReply<uint>();
        if (owner.isValid() && owner.value() > 0 && ::kill(pid_t(owner.value()), SIGSTOP) == 0)
            pid_ = pid_t(owner.value());
    }
    ~PausedNotificationService() { resume(); }
    PausedNotificationService(const PausedNotificationService&) = delete;
    PausedNotificationService& operator=(const PausedNotificationService&) = delete;

    bool paused() const { return pid_ > 0; }
    void resume()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGCONT);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
};

class LateNotificationServiceJourney : public JourneyTest {};

}  // namespace

// A service that answers after the limit would show the notice too, over
// our window's: the late notification is withdrawn, the user sees ours
// alone, and the log says our window told the user and the late one was
// withdrawn.
TEST_F(LateNotificationServiceJourney, ANoticeIsToldOnceWhenTheServiceAnswersLate)
{
    ASSERT_TRUE(damagePreferences(profilePath()));
    ASSERT_EQ(TestEnvironment::runProgram(QStringLiteral("dunstctl"), {"count", "displayed"}).trimmed(), "0");

    PausedNotificationService service;
    ASSERT_TRUE(service.paused()) << "no notification service to pause";
    startProgram();
    const QString title = QStringLiteral("Settings Could Not Be Read");
    ASSERT_TRUE(waitForWindowNamed(title, 20s)) << "no notice window while the service does not answer";
    ASSERT_TRUE(waitForLog(toldInOurWindow + title));
    service.resume();  // it answers now, after the limit

    EXPECT_TRUE(waitForLog(QStringLiteral("The notification service answered after the limit and its notification was "
                                          "withdrawn; it had been told otherwise: ") + title))
        << logText().right(2000).toStdString();
    // The service's own calls are answered in turn, after the late one.
    const auto serviceShows = [] {
        return TestEnvironment::runProgram(QStringLiteral("dunstctl"), {"count", "displayed"}).trimmed() != "0";
    };
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !serviceShows(); }, 10s))
        << "the late notification stays on screen beside our window";
    EXPECT_TRUE(TestEnvironment::staysFalseFor(serviceShows, 2s)) << "the late notification shows beside our window";
    screenshot(QStringLiteral("told-once"));
    EXPECT_FALSE(windowsNamed(title).isEmpty()) << "our window went with the late notification";
    EXPECT_EQ(logCount(toldByTheService), 0);
}

// A stand-in service that answers every notification 5 s late, past the
// limit, at a start with damaged notes: our window tells of the notes, and
// their late notification is withdrawn; the start-up notification, which
// nothing else told, stays on the service's screen.
TEST_F(LateNotificationServiceJourney, OnlyNewsOurWindowToldIsWithdrawnWhenTheServiceAnswersLate)
{
    BareSessionBus bus;
    ASSERT_TRUE(bus.running()) << bus.problem().toStdString();
    SlowNotificationService service(5000);
    ASSERT_TRUE(service.serveOn(bus.address(), QStringLiteral("late-notification-service")));
    const QString notesFolder = profilePath() + QStringLiteral("/.local/share/Pelloquin");
    ASSERT_TRUE(QDir().mkpath(notesFolder));
    QFile notes(notesFolder + QStringLiteral("/sticky_notes_open.json"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly) && notes.write("[{\"text\": \"half a no") > 0);
    notes.close();
    writePreferences(setUpDone());
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    startReadyProgram({}, extra);

    const QString running = QStringLiteral("Pelloquin Is Running");
    const QString damaged = QStringLiteral("Sticky Notes Could Not Be Read");
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return service.idOf.contains(running) && service.idOf.contains(damaged); }, 20s))
        << "asked to show: " << service.summaries.join(", ").toStdString();
    ASSERT_TRUE(waitForWindowNamed(damaged, 20s)) << "our window did not tell of the notes while the service kept silent";
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return service.answered == service.summaries.size(); }, 20s));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return service.closed.contains(service.idOf.value(damaged)); }, 10s))
        << "the notes are told twice: by our window and by the late notification";
    EXPECT_TRUE(TestEnvironment::staysFalseFor([&] { return service.closed.contains(service.idOf.value(running)); }, 3s))
        << "the start-up notification was withdrawn, though nothing else told the user";
    EXPECT_TRUE(waitForLog(QStringLiteral("The notification service answered after the limit; its notification stays, "
                                          "nothing else told it: ") + running))
        << logText().right(2000).toStdString();
    EXPECT_EQ(logCount(QStringLiteral("it had been told otherwise: ") + running), 0) << "the log says the user was told otherwise";
    screenshot(QStringLiteral("late-service"));
}
