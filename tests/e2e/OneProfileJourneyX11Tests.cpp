// One running Pelloquin per profile, however a start reaches the profile's
// data folder: through a symlink, a bind mount, `..` after a symlink, a
// relative HOME, from another network namespace, or as another account.
// What a process of another account does never keeps the user's program
// from starting, and never reaches it.
#include "Platform/LinkHandOver.h"
#include "support/BoundFolder.h"
#include "support/HandOverStandIn.h"
#include "support/InstanceJourney.h"
#include "support/NotificationWatch.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <iostream>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Journey;

namespace {

class OneProfileJourney : public InstanceJourney {
protected:
    // The name the program takes links on for this profile.
    std::string handOverName() const { return LinkHandOver::instanceName(QFile::encodeName(dataFolder()).toStdString()); }
};

// The account that plays another user of this computer.
constexpr uid_t otherAccount = 65534;

const QString ready = QStringLiteral("All hotkeys registered successfully");

// Every folder and file under `root`, `root` itself too, without following
// links: its owner, size and last change, one line each.
QStringList filesUnder(const QString& root)
{
    QStringList paths{root};
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        paths << entries.next();
    QStringList files;
    for (const QString& path : paths) {
        struct stat status {};
        ::lstat(QFile::encodeName(path).constData(), &status);
        files << QStringLiteral("%1 owner %2, %3 bytes, changed %4.%5")
                     .arg(path.mid(root.size()))
                     .arg(status.st_uid)
                     .arg(status.st_size)
                     .arg(status.st_mtim.tv_sec)
                     .arg(status.st_mtim.tv_nsec, 9, 10, QLatin1Char('0'));
    }
    files.sort();
    return files;
}

QStringList ownedByRoot(const QStringList& files)
{
    return files.filter(QStringLiteral(" owner 0,"));
}

// Makes `root`, and every folder and file under it, the account `uid`'s.
bool giveTo(const QString& root, uid_t uid)
{
    bool given = ::lchown(QFile::encodeName(root).constData(), uid, uid) == 0;
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        given = ::lchown(QFile::encodeName(entries.next()).constData(), uid, uid) == 0 && given;
    return given;
}

QProcessEnvironment dataHome(const QString& folder)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder);
    return environment;
}

}  // namespace

// A second start that reached the data folder under another name, or from
// another network namespace, ran beside the first, and the note typed in the
// first was gone once both had ended. Each time now one instance runs: the
// second start hands its link over where it finds the instance's socket (the
// folder's canonical path names it), and elsewhere says within its patience
// that Pelloquin already runs on this profile, naming the process.
TEST_F(OneProfileJourney, OneInstanceRunsWhateverPathOrNetworkNamespaceReachesTheProfile)
{
    writePreferences(setUpDone());
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    const QString linked = profilePath() + QStringLiteral("/linked");
    ASSERT_TRUE(QDir().mkpath(linked));
    ASSERT_TRUE(QFile::link(dataFolder(), linked + QStringLiteral("/Pelloquin")));
    // "via/../share" is .local/share to the kernel, and "share" beside "via"
    // to the text alone.
    ASSERT_TRUE(QDir().mkpath(profilePath() + QStringLiteral("/.local/elsewhere")));
    ASSERT_TRUE(QFile::link(profilePath() + QStringLiteral("/.local/elsewhere"), profilePath() + QStringLiteral("/via")));
    BoundFolder bound(profilePath() + QStringLiteral("/.local/share"));
    ASSERT_TRUE(bound.mounted());
    QProcessEnvironment relativeHome;
    relativeHome.insert(QStringLiteral("HOME"), QFileInfo(profilePath()).fileName());

    enum class Second { handsOver, isTold };
    const struct {
        const char* way;
        Later later;
        Second second;
    } ways[] = {
        {"a symlink to the data folder", {.extra = dataHome(linked)}, Second::handsOver},
        {"`..` after a symlink", {.extra = dataHome(profilePath() + QStringLiteral("/via/../share"))}, Second::handsOver},
        {"a relative HOME",
         {.extra = relativeHome, .unset = {QStringLiteral("XDG_DATA_HOME")}, .workingFolder = QFileInfo(profilePath()).path()},
         Second::handsOver},
        {"a bind mount", {.extra = dataHome(bound.path())}, Second::isTold},
        {"another network namespace (unshare -rn)", {.command = {QStringLiteral("unshare"), QStringLiteral("-rn")}}, Second::isTold},
    };
    int step = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        ++step;
        const int readyBefore = logCount(ready);
        const int launchedBefore = logCount(QStringLiteral("App Launched"));
        startProgram();
        ASSERT_TRUE(waitForLog(ready, readyBefore + 1, 20s));

        auto later = startLater(way.later);
        if (way.second == Second::isTold)
            EXPECT_TRUE(answerStartFailure(QStringLiteral("told-%1").arg(step))) << "no window said why the start ended";
        const bool ended = ends(*later);
        if (!ended)
            screenshot(QStringLiteral("second-instance-%1").arg(step));
        EXPECT_TRUE(ended) << "a second instance runs on the profile";
        EXPECT_EQ(later->exitCode(), way.second == Second::handsOver ? 0 : 1);
        const QString said = QString::fromLocal8Bit(later->readAllStandardError());
        if (way.second == Second::isTold)
            EXPECT_TRUE(said.contains(QStringLiteral("(process %1)").arg(pid()))) << "the running one is not named: " << said.toStdString();
        EXPECT_EQ(program()->state(), QProcess::Running) << "the first instance went";
        EXPECT_EQ(logCount(QStringLiteral("App Launched")), launchedBefore + 1) << "an instance started beside the first";
        // Typed once the second start is over; the first ends first: a
        // second instance would write its notes over it.
        const QString note = QStringLiteral("kept note %1").arg(step);
        EXPECT_TRUE(typeNote(note));
        stopProgram();
        stop(*later);
        EXPECT_TRUE(openNotesText(dataFolder()).contains(note.toUtf8())) << "the note was lost";
        QFile::remove(dataFolder() + QStringLiteral("/sticky_notes_open.json"));
    }
}

// Root started with the user's folders (as sudo -E starts it) ran beside the
// user's instance: the user's note was lost, and the notes file was left
// root's, which the user's next start set aside as damaged. Root's start now
// never runs beside the user's instance, and with none running it runs but
// writes nothing on the user's profile.
TEST_F(OneProfileJourney, ARootStartWithTheUsersFoldersNeverRunsBesideTheUserNorWritesThere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to play the user's account beside root's start";
    writePreferences(setUpDone());
    ASSERT_TRUE(giveTo(profilePath(), otherAccount));
    startAsAccount(otherAccount);
    startProgram();
    ASSERT_TRUE(waitForLog(ready, 1, 20s)) << "the user's instance did not come up";

    auto beside = startAnother();
    const bool told = answerStartFailure(QStringLiteral("root-beside-the-user"));
    const bool ended = ends(*beside);
    EXPECT_TRUE(told) << "no window said why root's start ended";
    EXPECT_TRUE(ended) << "root's start runs beside the user's instance";
    EXPECT_EQ(beside->exitCode(), 1);
    const QString said = QString::fromLocal8Bit(beside->readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("process %1").arg(pid())) && said.contains(QStringLiteral("nobody")))
        << "the user's instance is not named: " << said.toStdString();
    EXPECT_EQ(logCount(QStringLiteral("App Launched")), 1) << "root's start ran beside the user's instance";
    // Typed once root's start is over; the user's instance ends first: an
    // instance of root's beside it would write its notes over the user's.
    EXPECT_TRUE(typeNote(QStringLiteral("kept note")));
    stopProgram();
    stop(*beside);
    EXPECT_TRUE(openNotesText(dataFolder()).contains("kept note")) << "the user's note was lost";
    EXPECT_EQ(ownedByRoot(filesUnder(profilePath())), QStringList());

    // No instance runs: root's start comes up, says whose folders they are,
    // and leaves them as they were.
    const QStringList before = filesUnder(profilePath());
    QTemporaryDir outside;
    const QString output = outside.path() + QStringLiteral("/output.txt");
    NotificationWatch notifications;
    auto alone = startLater({.output = output});
    const auto printed = [&] {
        QFile file(output);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const bool up = TestEnvironment::waitFor([&] { return printed().contains(ready); }, 20s);
    EXPECT_TRUE(up) << "root's start did not come up on folders it may not write";
    EXPECT_TRUE(printed().contains(QStringLiteral("belongs to user %1").arg(otherAccount))) << printed().right(3000).toStdString();
    if (notifications.isWatching()) {
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return !notifications.titled(QStringLiteral("Pelloquin Cannot Save")).isEmpty(); }, 10s));
        const auto notices = notifications.titled(QStringLiteral("Pelloquin Cannot Save"));
        EXPECT_TRUE(!notices.isEmpty() && notices.first().body.contains(QStringLiteral("nobody (65534)")))
            << "the notice does not say whose folder it is";
    }
    screenshot(QStringLiteral("root-alone"));
    // A later start of root's that its instance refuses says so, and
    // writes it nowhere there either.
    auto refused = startAnother({}, {QStringLiteral("pelloquin://capture?pad=") + QString(9000, QLatin1Char('a'))});
    EXPECT_TRUE(ends(*refused, 10s));
    EXPECT_TRUE(QString::fromLocal8Bit(refused->readAllStandardError()).contains(QStringLiteral("Pelloquin refused")));
    stop(*refused);
    stop(*alone);
    const QStringList after = filesUnder(profilePath());
    EXPECT_EQ(ownedByRoot(after), QStringList()) << "root's start left its own files on the user's profile";
    EXPECT_EQ(after, before) << "root's start wrote on the user's profile";
}

// A link that another account's process sends to the running instance is
// ignored: the connection is closed without an answer, and the link is
// neither acted on nor written to the log. The same from this account is
// taken, which shows the way in is open.
TEST_F(OneProfileJourney, ALinkFromAnotherAccountIsNeitherActedOnNorLogged)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to send as another account";
    writePreferences(setUpDone());
    startReadyProgram();
    // One link the program acts on, one it would log as rejected.
    for (const QByteArray& link : {QByteArray("pelloquin://open-settings\n"), QByteArray("pelloquin://sent-by-another-account\n")}) {
        SCOPED_TRACE(link.trimmed().toStdString());
        const HandOverStandIn::Sent sent = HandOverStandIn::sendAs(otherAccount, handOverName(), link);
        EXPECT_TRUE(sent.connected) << "another account's process could not reach the running instance";
        EXPECT_TRUE(sent.closed) << "the connection stayed open";
        EXPECT_EQ(sent.answer, QByteArray());
    }
    const HandOverStandIn::Sent own = HandOverStandIn::sendAs(::getuid(), handOverName(), "pelloquin://sent-by-this-account\n");
    EXPECT_EQ(own.answer, QByteArray("ok\n"));
    ASSERT_TRUE(waitForLog(QStringLiteral("sent-by-this-account"))) << "this account's link did not arrive";
    EXPECT_FALSE(logText().contains(QStringLiteral("sent-by-another-account"))) << "another account's link was logged";
    EXPECT_TRUE(TestEnvironment::staysFalseFor([] { return !windowsNamed(QStringLiteral("Pelloquin Settings")).isEmpty(); }, 3s))
        << "another account's link opened the settings";
}

// A process that holds the name the program takes links on (another
// account's, listening or not) kept every start waiting and then told the
// user to end a Pelloquin that did not exist; where binding the name was
// refused, the program did not start at all. The lock on the profile decides
// now: the program comes up and says in its log why it takes no links, and a
// later start says so too, naming what holds the name, and hands it nothing.
TEST_F(OneProfileJourney, NothingOnTheHandOversNameKeepsTheProgramFromStarting)
{
    writePreferences(setUpDone());
    const bool root = ::geteuid() == 0;
    const QString refusedBind = TestEnvironment::binaryDir() + QStringLiteral("/tests/libpelloquin_refused_bind.so");
    const struct {
        const char* what;
        bool standIn;
        bool listens;
    } cases[] = {
        {"another account's process listening on the name", true, true},
        {"another account's process holding the name without listening", true, false},
        {"a confinement that refuses binding the name", false, false},
    };
    int step = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++step;
        if (c.standIn && !root) {
            std::cout << "[  SKIPPED ] " << c.what << ": needs root to run a process as another account\n";
            continue;
        }
        std::optional<HandOverStandIn> standIn;
        QProcessEnvironment confined;
        if (c.standIn) {
            standIn.emplace(HandOverStandIn::Part{handOverName(), otherAccount, c.listens, {}, {}});
            ASSERT_TRUE(standIn->ready()) << "the stand-in could not hold the name";
        } else {
            confined.insert(QStringLiteral("LD_PRELOAD"), refusedBind);
        }
        const int readyBefore = logCount(ready);
        const int launchedBefore = logCount(QStringLiteral("App Launched"));
        startProgram({}, confined);
        const bool up = waitForLog(ready, readyBefore + 1, 20s);
        EXPECT_TRUE(up) << "the program did not come up";
        if (!up) {
            stopProgram();
            continue;
        }
        const QString why = !standIn ? QStringLiteral("binding its name was refused")
                                     : QStringLiteral("its name is held by process %1 of user %2%3")
                                           .arg(standIn->pid())
                                           .arg(otherAccount)
                                           .arg(c.listens ? QString() : QStringLiteral(", which does not listen"));
        EXPECT_TRUE(logText().contains(QStringLiteral("Later starts cannot hand their links to this instance: ") + why))
            << "the log does not say why the program takes no links";

        const QString link = QStringLiteral("pelloquin://open-settings?token=secret-of-this-user");
        auto later = startAnother({}, {link});
        EXPECT_TRUE(answerStartFailure(QStringLiteral("later-start-%1").arg(step))) << "no window said why the later start ended";
        const bool ended = ends(*later);
        stop(*later);
        EXPECT_TRUE(ended);
        EXPECT_EQ(later->exitCode(), 1);
        const QString said = QString::fromLocal8Bit(later->readAllStandardError());
        EXPECT_TRUE(said.contains(QStringLiteral("(process %1)").arg(pid()))) << "the running one is not named: " << said.toStdString();
        if (standIn) {
            EXPECT_TRUE(said.contains(QStringLiteral("process %1, user nobody").arg(standIn->pid())))
                << "what holds the name is not named: " << said.toStdString();
            EXPECT_EQ(standIn->received(), QByteArray()) << "the stand-in was handed a link";
        }
        EXPECT_EQ(logCount(QStringLiteral("App Launched")), launchedBefore + 1) << "an instance started beside it";
        stopProgram();
    }
}

// Every refusal the tests met was made by the start itself, before it sent
// anything. An instance that answers "refused" ends the start at once with
// the text that says why, as the running program's answer does: never taken
// for a busy instance, which would hold the start for seconds and a window.
TEST_F(OneProfileJourney, AnAnswerOfRefusedEndsTheStartWithTheRefusedText)
{
    writePreferences(setUpDone());
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    HandOverStandIn standIn({handOverName(), ::getuid(), true, "refused\n", dataFolder()});
    ASSERT_TRUE(standIn.ready()) << "the stand-in could not hold the profile and its name";
    auto start = startAnother({}, {QStringLiteral("pelloquin://capture")});
    const bool ended = ends(*start, 10s);
    if (!ended)
        screenshot(QStringLiteral("refused"));
    stop(*start);
    EXPECT_TRUE(ended) << "the start did not end by itself";
    EXPECT_EQ(start->exitCode(), 1);
    const QString said = QString::fromLocal8Bit(start->readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("Pelloquin refused pelloquin://capture"))) << said.toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("[ERROR] Pelloquin refused pelloquin://capture")));
    EXPECT_EQ(standIn.received(), QByteArray("pelloquin://capture\n"));
}
