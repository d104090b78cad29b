#include "Platform/InstanceLauncher.h"
#include "Platform/LinkHandOver.h"
#include "Platform/SingleInstance.h"
#include "support/OrdinaryFileAccess.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <vector>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// A start beside this test, as a later start of the program runs beside the
// running one (tests/support/programs/SingleInstanceChild.cpp): it starts on
// `folder` under the name "race" and prints its role.
std::unique_ptr<QProcess> startChild(const QString& folder, const QProcessEnvironment& extra = {})
{
    auto child = std::make_unique<QProcess>();
    child->setProgram(TestEnvironment::binaryDir() + QStringLiteral("/tests/pelloquin-single-instance-child"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PELLOQUIN_SINGLE_INSTANCE_DIR", folder);
    for (const QString& key : extra.keys())
        environment.insert(key, extra.value(key));
    child->setProcessEnvironment(environment);
    child->start();
    return child;
}

QProcessEnvironment childEnvironment(std::initializer_list<std::pair<const char*, QString>> values)
{
    QProcessEnvironment environment;
    for (const auto& [key, value] : values)
        environment.insert(QString::fromLatin1(key), value);
    return environment;
}

// An instance on `folder` that has begun to end, as the program does: it
// no longer listens, and keeps the lock for `endingMs`. Null, with a test
// failure, where it did not come so far.
std::unique_ptr<QProcess> startEndingInstance(const QString& folder, int endingMs)
{
    auto instance = startChild(folder, childEnvironment({{"PELLOQUIN_SINGLE_INSTANCE_ENDING_MS", QString::number(endingMs)}}));
    QByteArray output;
    auto said = [&](const char* word) {
        return TestEnvironment::waitFor([&] {
            output += instance->readAllStandardOutput();
            return output.contains(word);
        }, std::chrono::seconds(10));
    };
    if (!said("ROLE=primary")) {
        ADD_FAILURE() << "the instance did not start: " << output.toStdString();
        return nullptr;
    }
    QFile quit(folder + "/quit");
    if (!quit.open(QIODevice::WriteOnly) || !said("ENDING")) {
        ADD_FAILURE() << "the instance did not begin to end: " << output.toStdString();
        return nullptr;
    }
    return instance;
}

}  // namespace

TEST(SingleInstance, ASecondStartHandsItsLinkToTheFirst)
{
    QTemporaryDir folder;
    // The child process uses the instance name "race".
    SingleInstance first(QStringLiteral("race"), folder.path());
    ASSERT_EQ(first.start(QString()), SingleInstance::Role::primary);
    EXPECT_EQ(QFileInfo(folder.path()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    QStringList messages;
    QObject::connect(&first, &SingleInstance::messageReceived, [&](const QString& m) { messages << m; });

    // The second start runs in another process, as it would for real.
    auto second = startChild(folder.path());
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return second->state() == QProcess::NotRunning; }, std::chrono::seconds(10)));
    EXPECT_TRUE(second->readAllStandardOutput().contains("ROLE=secondary"));
    EXPECT_EQ(messages, QStringList{"pelloquin://capture"});
}

// The lock once lived in the runtime folder: two starts on one profile given
// different runtime folders both ran, and the one that ended last wrote over
// the other's notes. The lock is now a name made of the user and the
// profile's data folder, which needs no folder at all, so the later start
// finds it wherever its own runtime folder is; another profile runs on its own.
TEST(SingleInstance, OneInstancePerProfileWhateverTheRuntimeFolder)
{
    QTemporaryDir profile, otherProfile, firstRuntime, secondRuntime;
    SingleInstance first(QStringLiteral("race"), profile.path());
    ASSERT_EQ(first.start(QString()), SingleInstance::Role::primary);
    EXPECT_TRUE(QDir(profile.path()).isEmpty()) << "the lock needs a file";
    QStringList messages;
    QObject::connect(&first, &SingleInstance::messageReceived, [&](const QString& m) { messages << m; });

    const struct {
        const char* start;
        QString profile;
        QString runtime;
        const char* role;
    } starts[] = {
        {"same profile, other runtime folder", profile.path(), secondRuntime.path(), "ROLE=secondary"},
        {"same profile, same runtime folder", profile.path(), firstRuntime.path(), "ROLE=secondary"},
        {"other profile, same runtime folder", otherProfile.path(), firstRuntime.path(), "ROLE=primary"},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.start);
        auto later = startChild(start.profile, childEnvironment({{"XDG_RUNTIME_DIR", start.runtime}}));
        QByteArray output;
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            output += later->readAllStandardOutput();
            return output.contains("ROLE=");
        }, std::chrono::seconds(20)));
        EXPECT_TRUE(output.contains(start.role)) << output.toStdString();
        if (QByteArray(start.role) == "ROLE=primary") {
            QFile quit(start.profile + "/quit");
            ASSERT_TRUE(quit.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return later->state() == QProcess::NotRunning; }, std::chrono::seconds(20)));
    }
    EXPECT_EQ(messages, QStringList({"pelloquin://capture", "pelloquin://capture"}));
}

TEST(SingleInstance, SixSimultaneousStartsLeaveOneInstance)
{
    QTemporaryDir folder;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < 6; ++i)
        children.push_back(startChild(folder.path()));
    // Every secondary has exited once five lines say so.
    QMap<QString, int> roles;
    auto secondaries = [&] {
        int count = 0;
        for (auto& child : children)
            if (child->state() == QProcess::NotRunning)
                ++count;
        return count;
    };
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return secondaries() == 5; }, std::chrono::seconds(20)));
    QFile quit(folder.path() + "/quit");
    ASSERT_TRUE(quit.open(QIODevice::WriteOnly));
    quit.close();
    for (auto& child : children) {
        if (child->state() != QProcess::NotRunning)
            ASSERT_TRUE(child->waitForFinished(20000));
        const QByteArray output = child->readAllStandardOutput();
        for (const char* role : {"ROLE=primary", "ROLE=secondary"})
            if (output.contains(role))
                roles[role]++;
        if (output.contains("ROLE=primary"))
            EXPECT_TRUE(output.contains("RECEIVED=5")) << output.toStdString();
    }
    EXPECT_EQ(roles["ROLE=primary"], 1);
    EXPECT_EQ(roles["ROLE=secondary"], 5);
}

// A stopped instance with a full connection backlog once lost its place: the
// later start took the lock, removed the live socket and listened itself, so
// two programs shared one profile. Now the later start waits for the instance
// that holds the lock, and hands its link over once it answers.
TEST(SingleInstance, ALaterStartWaitsForABusyInstanceInsteadOfReplacingIt)
{
    QTemporaryDir folder;
    auto first = startChild(folder.path(), childEnvironment({{"PELLOQUIN_SINGLE_INSTANCE_LINK", QString()}}));
    QByteArray firstOutput;
    ASSERT_TRUE(TestEnvironment::waitFor([&] {
        firstOutput += first->readAllStandardOutput();
        return firstOutput.contains("ROLE=primary");
    }, std::chrono::seconds(10)));
    const QString socketName = SingleInstance(QStringLiteral("race"), folder.path()).socketName();
    ASSERT_EQ(::kill(pid_t(first->processId()), SIGSTOP), 0);

    // Connections nobody accepts fill the listening socket's backlog.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < 60; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        idle.back()->connectToServer(socketName);
    }

    auto second = startChild(folder.path());
    QByteArray secondOutput;
    // The stopped instance cannot answer: the later start must neither give
    // up nor take over meanwhile.
    EXPECT_FALSE(TestEnvironment::waitFor([&] {
        secondOutput += second->readAllStandardOutput();
        return secondOutput.contains("ROLE=");
    }, std::chrono::seconds(4))) << secondOutput.toStdString();

    ASSERT_EQ(::kill(pid_t(first->processId()), SIGCONT), 0);
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return second->state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
    secondOutput += second->readAllStandardOutput();
    EXPECT_TRUE(secondOutput.contains("ROLE=secondary")) << secondOutput.toStdString();
    EXPECT_EQ(LinkHandOver::listenerOf(socketName.toStdString()).pid, long(first->processId())) << "the first lost its place";

    idle.clear();
    QFile quit(folder.path() + "/quit");
    ASSERT_TRUE(quit.open(QIODevice::WriteOnly));
    quit.close();
    ASSERT_TRUE(first->waitForFinished(20000));
    firstOutput += first->readAllStandardOutput();
    EXPECT_TRUE(firstOutput.contains("RECEIVED=1")) << firstOutput.toStdString();
}

// What a later start sends is measured before anything could cut it: a link
// up to the limit arrives whole (the router then judges it), a longer one or
// one of several lines is refused here, never shortened or split.
TEST(SingleInstance, ALinkArrivesWholeOrIsRefused)
{
    QTemporaryDir folder;
    SingleInstance first(QStringLiteral("race"), folder.path());  // the child's name
    ASSERT_EQ(first.start(QString()), SingleInstance::Role::primary);
    QStringList messages;
    QObject::connect(&first, &SingleInstance::messageReceived, [&](const QString& m) { messages << m; });

    const QString longLink = QStringLiteral("pelloquin://capture?pad=") + QString(3000, QLatin1Char('a'));
    const QString tooLong = QStringLiteral("pelloquin://capture?pad=") + QString(int(SingleInstance::maximumMessageLength), QLatin1Char('a'));
    struct Case {
        QString link;
        SingleInstance::Role role;
    };
    const Case cases[] = {
        {longLink, SingleInstance::Role::secondary},
        {tooLong, SingleInstance::Role::refused},
        {QStringLiteral("pelloquin://capture\npelloquin://open-settings"), SingleInstance::Role::refused},
    };
    for (const Case& c : cases) {
        messages.clear();
        auto second = startChild(folder.path(), childEnvironment({{"PELLOQUIN_SINGLE_INSTANCE_LINK", c.link}}));
        // This process is the running instance: its event loop must turn.
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return second->state() == QProcess::NotRunning; }, std::chrono::seconds(20)));
        const QByteArray output = second->readAllStandardOutput();
        const char* expected = c.role == SingleInstance::Role::secondary ? "ROLE=secondary" : "ROLE=refused";
        EXPECT_TRUE(output.contains(expected)) << c.link.left(40).toStdString() << ": " << output.toStdString();
        EXPECT_EQ(messages, c.role == SingleInstance::Role::secondary ? QStringList{c.link} : QStringList{});
    }
}

// A later start measures a link in UTF-8 bytes, as it travels, not in
// characters: a link of fewer characters than the limit but more bytes is not
// sent at all.
TEST(SingleInstance, ALaterStartMeasuresALinkInBytes)
{
    const QString prefix = QStringLiteral("pelloquin://capture?pad=");
    const qint64 room = SingleInstance::maximumMessageLength - 1 - prefix.size();  // bytes left beside the newline
    const struct { QString link; bool sendable; } table[] = {
        {prefix + QString(room, QLatin1Char('a')), true},
        {prefix + QString(room + 1, QLatin1Char('a')), false},
        {prefix + QString(room / 3, QChar(0x20AC)), true},       // three bytes each
        {prefix + QString(room / 3 + 1, QChar(0x20AC)), false},  // still far fewer characters than the limit
        {prefix + QString(room / 2, QChar(0x00E9)), true},
        {prefix + QString(room / 2 + 1, QChar(0x00E9)), false},
    };
    for (const auto& row : table)
        EXPECT_EQ(LinkHandOver::isSendable(row.link.toUtf8().toStdString()), row.sendable)
            << row.link.size() << " characters, " << row.link.toUtf8().size() << " bytes";
}

// A message on the socket is one link: two lines in one message are refused
// as a whole, where the first used to run and the second vanished.
TEST(SingleInstance, AMessageOfTwoLinesIsRefusedWhole)
{
    QTemporaryDir folder;
    SingleInstance first(QStringLiteral("lines"), folder.path());
    ASSERT_EQ(first.start(QString()), SingleInstance::Role::primary);
    QStringList messages;
    QObject::connect(&first, &SingleInstance::messageReceived, [&](const QString& m) { messages << m; });

    // The running instance holds its own limit, whatever a peer decided to
    // send: a line of exactly the limit arrives, one byte more is refused.
    const QByteArray prefix = "pelloquin://capture?pad=";
    const QByteArray atLimit = prefix + QByteArray(SingleInstance::maximumMessageLength - 1 - prefix.size(), 'a');
    const QByteArray overLimit = atLimit + 'a';
    const struct { QByteArray sent; QByteArray answer; QStringList received; } table[] = {
        {"pelloquin://capture\n", "ok", {"pelloquin://capture"}},
        {"pelloquin://capture\npelloquin://open-settings\n", "refused", {}},
        {"pelloquin://capture\njunk", "refused", {}},
        {atLimit + '\n', "ok", {QString::fromLatin1(atLimit)}},
        {overLimit + '\n', "refused", {}},
    };
    for (const auto& row : table) {
        messages.clear();
        QLocalSocket socket;
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        socket.connectToServer(first.socketName());
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }));
        socket.write(row.sent);
        socket.flush();
        QByteArray answer;
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            answer += socket.readAll();
            return answer.contains('\n');
        })) << row.sent.toStdString();
        EXPECT_EQ(answer.trimmed(), row.answer) << row.sent.left(40).toStdString() << " (" << row.sent.size() << " bytes)";
        EXPECT_EQ(messages, row.received) << row.sent.left(40).toStdString() << " (" << row.sent.size() << " bytes)";
    }
}

// Qt's lock file never counted an empty, damaged or other computer's lock as
// stale: every start waited and ended with "did not confirm in time". The
// lock is now one the kernel holds for a live process only; what a file left
// behind says is never read.
TEST(SingleInstance, ALeftoverLockFileNeverCounts)
{
    const struct {
        const char* left;
        QByteArray content;
    } leftovers[] = {
        {"an empty lock", QByteArray()},
        {"four NUL bytes", QByteArray(4, '\0')},
        {"another computer's lock", QByteArray("4242\npelloquin\nother-computer\n")},
        {"a lock naming this live process", QByteArray::number(QCoreApplication::applicationPid()) + "\nrace\n"},
    };
    for (const auto& leftover : leftovers) {
        SCOPED_TRACE(leftover.left);
        QTemporaryDir folder;
        QFile lock(folder.path() + "/race.lock");
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(leftover.content);
        lock.close();
        SingleInstance instance(QStringLiteral("race"), folder.path());
        EXPECT_EQ(instance.start(QString(), std::chrono::seconds(2)), SingleInstance::Role::primary);
        EXPECT_TRUE(instance.dataFolderProblem().isEmpty()) << instance.dataFolderProblem().toStdString();
    }
}

// A data folder that cannot be written (here: one this user may not write,
// as on a read-only disk) never stops a start, nor moves the lock: a later
// start, with no runtime folder at all, still hands over, and the problem is
// there to be told.
TEST(SingleInstance, ADataFolderThatCannotBeWrittenStillHoldsTheProfile)
{
    QTemporaryDir folder;
    // Another user's folder: not ours to write, nor to make ours (a folder
    // of our own we would make writable again). Root hands one to nobody; an
    // ordinary user has root's own.
    QString data = folder.path();
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(data).constData(), 65534, 65534), 0);
        ASSERT_TRUE(QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther));
    } else {
        data = QDir::rootPath();
        ASSERT_NE(::access(QFile::encodeName(data).constData(), W_OK), 0) << "this user may write the root folder";
    }
    OrdinaryFileAccess ordinary;
    ASSERT_TRUE(ordinary.active()) << "cannot give up root's access to every file";
    SingleInstance first(QStringLiteral("race"), data);
    ASSERT_EQ(first.start(QString(), std::chrono::seconds(2)), SingleInstance::Role::primary);
    EXPECT_FALSE(first.dataFolderProblem().isEmpty());
    QStringList messages;
    QObject::connect(&first, &SingleInstance::messageReceived, [&](const QString& m) { messages << m; });

    auto later = std::make_unique<QProcess>();
    later->setProgram(TestEnvironment::binaryDir() + QStringLiteral("/tests/pelloquin-single-instance-child"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PELLOQUIN_SINGLE_INSTANCE_DIR", data);
    environment.remove("XDG_RUNTIME_DIR");
    environment.insert("PELLOQUIN_SINGLE_INSTANCE_ORDINARY", "1");
    later->setProcessEnvironment(environment);
    later->start();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return later->state() == QProcess::NotRunning; }, std::chrono::seconds(10)));
    const QByteArray output = later->readAllStandardOutput();
    EXPECT_TRUE(output.contains("ROLE=secondary")) << output.toStdString();
    EXPECT_EQ(messages, QStringList{"pelloquin://capture"});
}

// A later start that finds the instance ending (it holds the lock, no longer
// listens) waits for it to end and starts then; one that hangs past the
// patience time is named, with what to do, instead of "did not confirm".
TEST(SingleInstance, ALaterStartWaitsForAnEndingInstanceAndNamesOneThatHangs)
{
    const struct {
        const char* instance;
        int endingMs;
        SingleInstance::Role role;
    } cases[] = {
        {"ending within the patience time", 1500, SingleInstance::Role::primary},
        {"hanging past it", 20000, SingleInstance::Role::unanswered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instance);
        QTemporaryDir folder;
        auto first = startEndingInstance(folder.path(), c.endingMs);
        ASSERT_TRUE(first);
        const qint64 firstPid = first->processId();
        SingleInstance later(QStringLiteral("race"), folder.path());
        EXPECT_EQ(later.start(QString(), std::chrono::seconds(4)), c.role);
        if (c.role == SingleInstance::Role::primary) {
            // Its lock goes as it exits: gone a moment later (or a zombie
            // this process has not reaped), where it would have kept on
            // ending for a second and a half beside a start that did not wait.
            EXPECT_TRUE(InstanceLauncher::waitForExitOf(firstPid, std::chrono::milliseconds(1000)))
                << "started beside the ending instance";
        } else {
            EXPECT_EQ(later.lockHolder(), firstPid) << "the instance that hangs is not named";
            first->kill();
        }
        first->waitForFinished(20000);
    }
}

// A later start with the program's own patience, over an instance that holds
// the profile and takes no link (it is ending, or listens in another network
// namespace), says so, naming it, within ten seconds of starting: the user
// is not left waiting for a window that comes late or never.
TEST(SingleInstance, ALaterStartWithTheUsualPatienceNamesAnInstanceThatTakesNoLinkWithinTenSeconds)
{
    QTemporaryDir folder;
    auto first = startEndingInstance(folder.path(), 30000);
    ASSERT_TRUE(first);
    const qint64 holder = first->processId();

    auto later = startChild(folder.path());
    QByteArray output;
    const bool told = TestEnvironment::waitFor([&] {
        output += later->readAllStandardOutput();
        return output.contains("HOLDER=");
    }, std::chrono::seconds(10));
    later->kill();
    first->kill();
    later->waitForFinished(5000);
    first->waitForFinished(5000);
    ASSERT_TRUE(told) << "not told within ten seconds: " << output.toStdString();
    EXPECT_TRUE(output.contains("ROLE=unanswered")) << output.toStdString();
    EXPECT_TRUE(output.contains("HOLDER=" + QByteArray::number(holder))) << output.toStdString();
}
