// A crash and the start after it, driven from outside: a process that throws
// leaves its record, the next start offers to mail it (and nothing else lying
// in the crash folder), and the mail reaches the desktop's xdg-email (a
// stand-in that records its arguments), or the support address reaches the
// clipboard when there is no mail program. The About window's test crash
// ends the program by a signal and leaves nothing.
#include "Core/AppConfig.h"
#include "Utilities/CrashHandler.h"
#include "support/JourneySupport.h"
#include "support/TestChild.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

using namespace Journey;

namespace {

const char* const childCrashDirVariable = "PELLOQUIN_JOURNEY_CRASH_DIR";

// The crashing child: records its crash where the program will look for it.
int throwWithTheHandlerSetUp()
{
    CrashHandler handler(qEnvironmentVariable(childCrashDirVariable));
    handler.setup();
    throw std::runtime_error("journey crash");
}

const bool crashingChildAdded = TestChild::add("journey-crash", throwWithTheHandlerSetUp);

class CrashReportJourney : public JourneyTest {
protected:
    QString crashDir() const { return profilePath() + "/.local/state/MorrowFell/Pelloquin/Logs/Crashes"; }
    QString recordFile() const { return profilePath() + "/xdg-email.args"; }

    // Runs this test program again as a child that records crashes where
    // the program will look for them, then throws.
    void crashAChild()
    {
        const QByteArray self = QFile::encodeName(QFileInfo("/proc/self/exe").symLinkTarget());
        QList<QByteArray> environment;
        for (char** entry = environ; *entry; ++entry)
            environment << QByteArray(*entry);
        // The child's own temporary home lands in the profile, which the journey removes.
        ASSERT_TRUE(QDir().mkpath(profilePath() + "/tmp"));
        environment << TestChild::environmentEntry("journey-crash")
                    << QByteArray(childCrashDirVariable) + '=' + QFile::encodeName(crashDir()) << "QT_QPA_PLATFORM=offscreen"
                    << "TMPDIR=" + QFile::encodeName(profilePath() + "/tmp");
        std::vector<char*> envp;
        for (QByteArray& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<char*> argv{const_cast<char*>(self.constData()), nullptr};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child did not crash";
        ASSERT_TRUE(QFile::exists(crashDir() + "/.crash_marker"));
    }

    QStringList crashRecords() const
    {
        return QDir(crashDir()).entryList({"crash_*.txt"}, QDir::Files);
    }

    // The arguments the stand-in xdg-email was started with, once it ran.
    QStringList recordedArguments() const
    {
        QFile file(recordFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList arguments = QString::fromUtf8(file.readAll()).split(QChar(0));
        if (!arguments.isEmpty() && arguments.last().isEmpty())
            arguments.removeLast();
        return arguments;
    }

    void answerCrashOffer()
    {
        ASSERT_TRUE(waitForWindowNamed(QStringLiteral("Pelloquin Quit Unexpectedly"))) << "no crash-report offer";
        screenshot(QStringLiteral("crash-offer"));
        activateWindowNamed(QStringLiteral("Pelloquin Quit Unexpectedly"));
        pressKeys(QStringLiteral("Return"));  // Send Report
    }
};

}  // namespace

TEST_F(CrashReportJourney, AThrownExceptionIsOfferedAtTheNextStartAndMailedWithItsRecord)
{
    crashAChild();
    const QStringList records = crashRecords();
    ASSERT_EQ(records.size(), 1);
    // Files somebody else left in the folder never go out with the mail,
    // even those whose names sort after the record.
    for (const char* planted : {"zzzcrash_x.txt", "crash_9999999999.txt"}) {
        QFile file(crashDir() + "/" + planted);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not for the mail");
    }
    installFakeProgram("xdg-email", QStringLiteral("printf '%s\\0' \"$@\" > '%1'").arg(recordFile()));
    writePreferences(setUpDone());
    startProgram();

    answerCrashOffer();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return !recordedArguments().isEmpty(); }, 10s)) << "xdg-email was not started";
    EXPECT_EQ(recordedArguments(),
              (QStringList{"--utf8", "--subject", AppConfig::crashReportSubject, "--body",
                           "Please describe what you were doing before the crash:\n\n", "--attach", logPath(), "--attach",
                           crashDir() + "/" + records.first(), AppConfig::supportEmail}));
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return !QFile::exists(crashDir() + "/.crash_marker"); }))
        << "the offer stays pending";
    EXPECT_TRUE(QFile::exists(crashDir() + "/" + records.first())) << "the record was removed";
    EXPECT_TRUE(windowsNamed(QStringLiteral("No Email Client Found")).isEmpty());
}

TEST_F(CrashReportJourney, WithoutAMailProgramTheSupportAddressReachesTheClipboard)
{
    crashAChild();
    // What xdg-email answers when no mail program is set up.
    installFakeProgram("xdg-email", QStringLiteral("echo 'xdg-email: no method available' >&2; exit 3"));
    writePreferences(setUpDone());
    startProgram();

    answerCrashOffer();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("No Email Client Found"))) << "no fallback alert";
    screenshot(QStringLiteral("no-mail-program"));
    activateWindowNamed(QStringLiteral("No Email Client Found"));
    pressKeys(QStringLiteral("Return"));  // Copy Email Address
    EXPECT_TRUE(TestEnvironment::waitFor([] { return clipboardText() == AppConfig::supportEmail; }))
        << "clipboard holds: " << clipboardText().toStdString();
    EXPECT_FALSE(QFile::exists(crashDir() + "/.crash_marker"));
}

// A Quit chosen from the tray while the offer waits ends the program without
// an answer to the offer: the next start offers it again.
TEST_F(CrashReportJourney, AQuitWhileTheOfferWaitsKeepsItForTheNextStart)
{
    crashAChild();
    writePreferences(setUpDone());
    startReadyProgram();
    const QString offer = QStringLiteral("Pelloquin Quit Unexpectedly");
    ASSERT_TRUE(waitForWindowNamed(offer)) << "no crash-report offer";
    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("Quit Pelloquin"), &why)) << why.toStdString();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 20s))
        << "Quit did not end the program while the offer waited";
    EXPECT_TRUE(QFile::exists(crashDir() + "/.crash_marker")) << "the offer was taken as answered";
    EXPECT_TRUE(logText().contains(QStringLiteral("The crash report offer was not answered")));

    startProgram();
    EXPECT_TRUE(waitForWindowNamed(offer)) << "the next start did not offer the report again";
    screenshot(QStringLiteral("offered-again"));
}

TEST_F(CrashReportJourney, TheAboutWindowsTestCrashEndsTheProgramByASignalAndLeavesNoRecord)
{
    writePreferences(setUpDone());
    QProcessEnvironment extra;
    extra.insert("PELLOQUIN_ENABLE_TEST_CRASH", "1");
    startReadyProgram({}, extra);
    QString why;
    ASSERT_TRUE(chooseTrayMenuItem(QStringLiteral("About Pelloquin"), &why)) << why.toStdString();
    ASSERT_TRUE(waitForWindowNamed(QStringLiteral("About Pelloquin"))) << "no About window";
    screenshot(QStringLiteral("about"));
    const QList<Window> about = windowsNamed(QStringLiteral("About Pelloquin"));
    ASSERT_EQ(about.size(), 1);
    const QRect frame = about.first().frame;
    // The icon sits centred, 40 points below the top; a plain click does nothing.
    const QPoint icon(frame.center().x(), frame.top() + 40 + 64);
    xdotool({"mousemove", QString::number(icon.x()), QString::number(icon.y()), "click", "1"});
    EXPECT_EQ(program()->state(), QProcess::Running);
    // Window managers take a plain Alt-click for moving windows; Ctrl+Alt
    // reaches the window, and it holds Alt.
    xdotool({"keydown", "ctrl+alt", "click", "1", "keyup", "ctrl+alt"});
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return program()->state() == QProcess::NotRunning; }, 10s))
        << "the test crash did not end the program";
    EXPECT_EQ(program()->exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(logText().contains(QStringLiteral("Debug crash triggered by user")));
    EXPECT_FALSE(QFile::exists(crashDir() + "/.crash_marker"));
    EXPECT_TRUE(crashRecords().isEmpty());
}
