/*
 * Lets real processes crash and then reads what they left behind. runCrashingChild() starts this
 * same test program again with environment variables that select crashAsTold(), which puts decoy
 * handlers in place, installs the crash handler over them and then throws, raises a signal or
 * aborts. The parent waits for the child, judges how it ended, and looks at the marker, the report
 * and the logs in temporary folders. Other checks build a CrashHandler in the test process itself,
 * to ask about its folder, marker and message text, and leave setup() to the child, so that gtest
 * keeps its own terminate and signal handling.
 */
#include "Utilities/CrashHandler.h"
#include "support/FullDisk.h"
#include "support/TestChild.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// These carry the arguments from runCrashingChild() to crashAsTold(): after execve() the child is
// a fresh program and shares no memory with the test.
const char* const childModeVariable = "PELLOQUIN_CRASH_CHILD";
const char* const childDirVariable = "PELLOQUIN_CRASH_DIR";
const char* const childFallbackVariable = "PELLOQUIN_CRASH_FALLBACK";

// The file's existence is the whole message: the child creates it empty, and the parent looks for
// it with QFile::exists().
void touch(const char* path)
{
    // Async-signal-safe: also used from a signal handler.
    const int fd = ::open(path, O_WRONLY | O_CREAT, 0600);
    if (fd >= 0)
        ::close(fd);
}

// Global because the handlers below are lambdas without captures, as a terminate or signal handler
// must be a plain function. The path is encoded before the crash, so that the handlers only read
// bytes that are already there.
QByteArray oldHandlerFile;

// The child of the crash tests: installs the handler and crashes as
// told.
int crashAsTold()
{
    const QByteArray mode = qgetenv(childModeVariable);
    const QString dir = QFile::decodeName(qgetenv(childDirVariable));

    // Handlers that were there before setup() must never run afterwards.
    oldHandlerFile = QFile::encodeName(dir + "/old-handler-ran");
    // Exit codes 3 here and 4 in the signal handlers are not deaths by signal, so a decoy that did
    // run shows twice: by its file and by `signalled` being false.
    std::set_terminate([] {
        touch(oldHandlerFile.constData());
        std::_Exit(3);
    });
    for (int signalNumber : {SIGABRT, SIGSEGV}) {
        struct sigaction action {};
        action.sa_handler = [](int) {
            touch(oldHandlerFile.constData());
            ::_exit(4);
        };
        sigaction(signalNumber, &action, nullptr);
    }

    // An unset or empty fallback variable decodes to an empty string, which means no fallback. The
    // decoys above have to be in place first, otherwise setup() would have nothing to displace.
    CrashHandler handler(dir, QFile::decodeName(qgetenv(childFallbackVariable)));
    handler.setup();
    if (mode == "exception")
        throw std::runtime_error("disk on fire");
    // An int has no what(), so this mode gives the report whose reason is "Unknown".
    if (mode == "int")
        throw 42;
    // Should the signal not end the process, control falls through to the last lines, and the
    // child ends with an ordinary exit code instead of a signal.
    if (mode == "segv")
        std::raise(SIGSEGV);
    if (mode == "abort")
        std::abort();
    std::fprintf(stderr, "unknown mode %s\n", mode.constData());
    return 2;
}

// The constant exists for its initialiser: the call runs during static initialisation, like the
// registration done by the TEST macros, so the name is known once main() runs.
const bool crashChildAdded = TestChild::add("crash-as-told", crashAsTold);

// `signalNumber` holds the signal only when `signalled` is true; otherwise it is the exit code. A
// child that could not be started gives {false, 127}.
struct ChildResult {
    bool signalled = false;
    int signalNumber = 0;
};

// Runs this test program again as a child that installs the handler and then
// crashes as `mode` says.
ChildResult runCrashingChild(const QString& mode, const QString& crashDir, const QString& tempDir,
                             const QString& fallbackDir = QString())
{
    const QByteArray self = QFile::encodeName(QFileInfo("/proc/self/exe").symLinkTarget());
    QList<QByteArray> environment;
    for (char** entry = environ; *entry; ++entry)
        environment << QByteArray(*entry);
    environment << TestChild::environmentEntry("crash-as-told") << QByteArray(childModeVariable) + '=' + mode.toUtf8()
                << QByteArray(childDirVariable) + '=' + QFile::encodeName(crashDir)
                << QByteArray(childFallbackVariable) + '=' + QFile::encodeName(fallbackDir)
                << "TMPDIR=" + QFile::encodeName(tempDir);  // the child's own temporary home lands here

    // Both arrays point into `self` and `environment`, which must stay unchanged until execve().
    // Everything is built before fork(), so that the child calls only execve() and _exit(): in a
    // copy of a program with several threads, allocating memory could hang on a lock another
    // thread held.
    std::vector<char*> argv{const_cast<char*>(self.constData()), nullptr};
    std::vector<char*> envp;
    for (QByteArray& entry : environment)
        envp.push_back(entry.data());
    // execve() finds the end of each array by its null pointer.
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // Blocks until the child has ended, so the files it wrote can be read as soon as this function
    // returns.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFSIGNALED(status), WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status)};
}

// Lists hidden files too and matches "crash" anywhere in the name, so a half-written report under
// a dotted name would be counted as well. The marker drops out for want of ".txt". Sorting by name
// makes last() the greatest name; a missing folder gives an empty list.
QStringList reportNames(const QString& dir)
{
    QStringList names;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (name.contains("crash") && name.endsWith(".txt"))
            names << name;
    return names;
}

// A file that cannot be opened reads as empty text, so a comparison with the expected text fails
// without a separate check.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Each test gets a root of its own. The crash folder is only named here, because creating it is
// the handler's work, while the temporary folder must exist before a child is pointed at it by
// TMPDIR.
class CrashHandlerTest : public testing::Test {
protected:
    QTemporaryDir root;
    QString crashDir() const { return root.filePath("Crashes"); }
    QString tempDir() const { return root.filePath("tmp"); }
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir().mkpath(tempDir()));
    }
};

}  // namespace

TEST_F(CrashHandlerTest, UncaughtExceptionLeavesMarkerAndReportThenEndsByAbort)
{
    const ChildResult child = runCrashingChild("exception", crashDir(), tempDir());
    EXPECT_TRUE(child.signalled);
    EXPECT_EQ(child.signalNumber, SIGABRT);
    EXPECT_FALSE(QFile::exists(crashDir() + "/old-handler-ran"));

    EXPECT_EQ(readAll(crashDir() + "/.crash_marker"), "crash_occurred");
    const QStringList reports = reportNames(crashDir());
    ASSERT_EQ(reports.size(), 1);
    // Ten digits, as in crash_1700000000.txt.
    EXPECT_TRUE(QRegularExpression(R"(^crash_\d{10}\.txt$)").match(reports.first()).hasMatch()) << reports.first().toStdString();

    const QString report = readAll(crashDir() + "/" + reports.first());
    const QStringList lines = report.split('\n');
    ASSERT_GE(lines.size(), 4) << report.toStdString();
    EXPECT_EQ(lines[0], "CRASH: Uncaught Exception: std::runtime_error");
    EXPECT_EQ(lines[1], "Reason: disk on fire");
    EXPECT_EQ(lines[2], "Stack Trace:");
    // An empty stack would end the text with "Stack Trace:\n", which also splits into four parts,
    // the last one empty. Ruling out the final newline is what proves that a stack line is there.
    EXPECT_FALSE(report.endsWith('\n'));

    // Plays the next start of the app: a new handler on the same folder learns of the crash from
    // the files alone.
    CrashHandler nextLaunch(crashDir());
    EXPECT_TRUE(nextLaunch.hasPendingCrashReport());

    // The crash also reached the child's log and audit log before it ended.
    const QStringList homes = QDir(tempDir()).entryList({"pelloquin-test-*"}, QDir::Dirs);
    ASSERT_EQ(homes.size(), 1);
    const QString home = tempDir() + "/" + homes.first();
    const QString log = readAll(home + "/.local/state/MorrowFell/Pelloquin/Logs/pelloquin.log");
    EXPECT_TRUE(log.contains("CrashHandler installed")) << log.toStdString();
    EXPECT_TRUE(log.contains("CRASH: Uncaught Exception: std::runtime_error"));
    const QString audit = readAll(home + "/.local/share/Pelloquin/audit.log");
    EXPECT_TRUE(audit.contains("CRASH")) << audit.toStdString();
    EXPECT_TRUE(audit.contains("disk on fire"));
}

// On a full disk the marker already there stays as it was, no empty report
// is left in place of a crash record, and the log says why.
TEST_F(CrashHandlerTest, OnAFullDiskTheEarlierMarkerStaysAndTheLogSaysWhy)
{
    FullDisk disk;
    ASSERT_TRUE(disk.mounted());
    const QString crashes = disk.path() + "/Crashes";
    ASSERT_TRUE(QDir().mkpath(crashes));
    {
        // The block closes the file and so writes out its buffer before fill() takes the remaining
        // space.
        QFile marker(crashes + "/.crash_marker");
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write("from an earlier crash");
    }
    ASSERT_TRUE(disk.fill());

    // The child's temporary home lies outside the full disk, so its log can still be written.
    ASSERT_EQ(runCrashingChild("exception", crashes, tempDir()).signalNumber, SIGABRT);

    EXPECT_EQ(readAll(crashes + "/.crash_marker"), "from an earlier crash");
    // Hidden files are listed too, so a leftover temporary file would fail this as well.
    EXPECT_EQ(QDir(crashes).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{".crash_marker"});
    const QStringList homes = QDir(tempDir()).entryList({"pelloquin-test-*"}, QDir::Dirs);
    ASSERT_EQ(homes.size(), 1);
    const QString log = readAll(tempDir() + "/" + homes.first() + "/.local/state/MorrowFell/Pelloquin/Logs/pelloquin.log");
    EXPECT_TRUE(log.contains("Cannot save the crash record " + crashes + "/.crash_marker: No space left on device"))
        << log.toStdString();
}

TEST_F(CrashHandlerTest, ExceptionWithoutReasonAndRepeatedCrashesKeepEveryReport)
{
    // Two crashes before anyone clears the marker, usually within the same
    // second: one marker, two reports, the later one with the greater name.
    ASSERT_EQ(runCrashingChild("exception", crashDir(), tempDir()).signalNumber, SIGABRT);
    ASSERT_EQ(runCrashingChild("int", crashDir(), tempDir()).signalNumber, SIGABRT);

    EXPECT_TRUE(QFile::exists(crashDir() + "/.crash_marker"));
    const QStringList reports = reportNames(crashDir());
    ASSERT_EQ(reports.size(), 2) << reports.join(", ").toStdString();
    const QString newest = readAll(crashDir() + "/" + reports.last());
    EXPECT_TRUE(newest.startsWith("CRASH: Uncaught Exception: int\nReason: Unknown\nStack Trace:\n")) << newest.toStdString();
    // What the next start offers to mail is the later of the two.
    EXPECT_EQ(CrashHandler(crashDir()).newestReport(), crashDir() + "/" + reports.last());
}

// The wait status of abort() equals that of an uncaught exception, SIGABRT in both cases, so the
// missing marker and report are what tells the two apart. Both rounds use one crash folder.
TEST_F(CrashHandlerTest, FatalSignalsLeaveNothingAndStillEndTheProcess)
{
    for (const auto& [mode, signalNumber] : {std::pair{"segv", SIGSEGV}, std::pair{"abort", SIGABRT}}) {
        SCOPED_TRACE(mode);
        const ChildResult child = runCrashingChild(mode, crashDir(), tempDir());
        EXPECT_TRUE(child.signalled);
        EXPECT_EQ(child.signalNumber, signalNumber);
        EXPECT_FALSE(QFile::exists(crashDir() + "/old-handler-ran"));
        EXPECT_FALSE(QFile::exists(crashDir() + "/.crash_marker"));
        EXPECT_TRUE(reportNames(crashDir()).isEmpty());
    }
}

TEST_F(CrashHandlerTest, ClearingRemovesOnlyTheMarker)
{
    // The constructor alone creates the folder, closed to group and others.
    CrashHandler handler(crashDir());
    EXPECT_TRUE(QFileInfo(crashDir()).isDir());
    EXPECT_EQ(QFileInfo(crashDir()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    // Nothing to clear: nothing happens.
    handler.clearPendingCrashReport();
    EXPECT_FALSE(handler.hasPendingCrashReport());

    // Any item at the marker's path counts, whatever it holds.
    QFile marker(handler.crashMarkerFile());
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    QFile report(crashDir() + "/crash_1700000000.txt");
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write("CRASH");
    report.close();
    EXPECT_TRUE(handler.hasPendingCrashReport());

    handler.clearPendingCrashReport();
    EXPECT_FALSE(handler.hasPendingCrashReport());
    EXPECT_EQ(reportNames(crashDir()), QStringList{"crash_1700000000.txt"});
}

TEST(CrashHandlerMessage, EmptyStackEndsWithTheStackLine)
{
    // Stack lines are joined by newlines with none after the last. With no lines, the newline
    // after "Stack Trace:" remains.
    EXPECT_EQ(CrashHandler::crashMessage("N", QString("R"), {"a", "b"}),
              "CRASH: Uncaught Exception: N\nReason: R\nStack Trace:\na\nb");
    EXPECT_EQ(CrashHandler::crashMessage("N", std::nullopt, {}), "CRASH: Uncaught Exception: N\nReason: Unknown\nStack Trace:\n");
}

// A crash folder that is a link (somebody else's doing, or a stale one) is
// never written through: the records go to the private fallback, and the
// handler says so, so the offer attaches them from there.
TEST_F(CrashHandlerTest, AnUnsafeCrashFolderSendsTheRecordsToThePrivateFallback)
{
    const QString elsewhere = root.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, crashDir()));
    const QString fallback = root.filePath("runtime/pelloquin/Crashes");

    // This handler and the child get the same two folders and must choose alike; only then does
    // the marker written by the child show up here as pending.
    CrashHandler handler(crashDir(), fallback);
    EXPECT_EQ(handler.crashDirectory(), fallback);
    EXPECT_EQ(handler.crashMarkerFile(), fallback + "/.crash_marker");

    ASSERT_EQ(runCrashingChild("exception", crashDir(), tempDir(), fallback).signalNumber, SIGABRT);
    EXPECT_TRUE(handler.hasPendingCrashReport());
    EXPECT_EQ(reportNames(fallback).size(), 1);
    EXPECT_TRUE(QDir(elsewhere).isEmpty()) << "written through the link";

    // Without a fallback nothing is written anywhere, and nothing is pending.
    QDir(fallback).removeRecursively();
    // The fallback argument is left at its default, an empty string.
    ASSERT_EQ(runCrashingChild("exception", crashDir(), tempDir()).signalNumber, SIGABRT);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_FALSE(CrashHandler(crashDir()).hasPendingCrashReport());
}
