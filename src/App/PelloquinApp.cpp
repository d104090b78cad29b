#include "App/PelloquinApp.h"

#include "App/AppDelegate.h"
#include "App/UserNotices.h"
#include "Cache/CacheManager.h"
#include "Core/BidiText.h"
#include "Core/LanguageManager.h"
#include "Core/Logger.h"
#include "Core/SymbolIcons.h"
#include "Platform/Alert.h"
#include "Platform/InstanceLauncher.h"
#include "Platform/InstanceLock.h"
#include "Platform/SingleInstance.h"
#include "Platform/TerminationSignals.h"
#include "Platform/TextRecognizer.h"
#include "Platform/XdgPaths.h"
#include "UI/MenuStyle.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

#include <unistd.h>

// The ending waits for closed captures only so long (a session that ends will
// not wait for a stalled disk), but the process must not end under a write
// still running: the exit handlers tear down what it uses (OpenSSL cleans
// itself up at exit, and a seal after that crashed), and the capture would
// be lost with it. With the windows gone, the captures stay in memory until
// the disk has taken them, unless the session kills the process first.
void PelloquinApp::finishClosedCaptures()
{
    CacheManager& cache = CacheManager::shared();
    // Nobody is left to open a capture whose write fails: it is lost, and
    // the log and the error output (which a desktop keeps in its own log)
    // name it, beside the cache's warning.
    auto lost = std::make_shared<std::pair<std::mutex, QHash<QUuid, QString>>>();
    cache.setWriteFailureHandler([lost](const CacheEntry& entry, const QString& reason) {
        const std::scoped_lock noting(lost->first);
        lost->second.insert(entry.metadata.id, reason);
    });
    if (!cache.waitForPendingWrites(std::chrono::milliseconds(0)))
        Logger::shared().warning(QStringLiteral("Waiting for closed captures to reach the disk before ending"));
    cache.waitForPendingWrites();
    cache.setWriteFailureHandler({});
    QHash<QUuid, QString> notKept = delegate().capturesNotKept();
    notKept.insert(lost->second);
    reportCapturesLost(notKept);
}

void PelloquinApp::reportCapturesLost(const QHash<QUuid, QString>& lost)
{
    if (lost.isEmpty())
        return;
    for (auto capture = lost.cbegin(); capture != lost.cend(); ++capture)
        Logger::shared().error(QStringLiteral("A closed capture is lost, its write failed at the end: ") +
                               capture.key().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(" (") +
                               capture.value() + u')');
    const qsizetype count = lost.size();
    std::fprintf(stderr, "Pelloquin: %lld closed %s could not be written and %s lost; the log names %s.\n",
                 static_cast<long long>(count), count == 1 ? "capture" : "captures", count == 1 ? "is" : "are",
                 count == 1 ? "it" : "them");
}

AppDelegate& PelloquinApp::delegate()
{
    static AppDelegate* delegate = new AppDelegate();  // lives until the process ends
    return *delegate;
}

int PelloquinApp::run(int argc, char** argv, const QString& link)
{
    // A restart's new instance starts only once the old one has gone: before
    // that it would hand itself to the quitting instance and vanish.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const qint64 previous = InstanceLauncher::pidToWaitFor(arguments))
        InstanceLauncher::waitForExitOf(previous, std::chrono::seconds(30));

    int status = 0;
    // Kept past the application object: the lock goes last, once everything
    // this instance writes is written.
    std::unique_ptr<InstanceLock> lock;
    bool loadsAbandoned = false;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Pelloquin"));
        QApplication::setOrganizationName(QStringLiteral("MorrowFell"));
        QApplication::setDesktopFileName(QStringLiteral("pelloquin"));
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setStyle(new MenuStyle);  // the application owns it
        // Every titled window shows it, the alerts and dialogs too, where
        // some window managers draw a blank one instead.
        QApplication::setWindowIcon(SymbolIcons::windowIcon());

        SingleInstance instance;
        switch (const auto role = instance.start(link)) {
        case SingleInstance::Role::secondary:
            return 0;  // the running instance has the link
        case SingleInstance::Role::busy:
        case SingleInstance::Role::refused:
        case SingleInstance::Role::failed: {
            const QString text = SingleInstance::undeliveredText(link, role);
            std::fprintf(stderr, "%s\n", qPrintable(text));
            tellStartFailure(text);
            return 1;
        }
        case SingleInstance::Role::unanswered:
            tellUnansweredStart(instance, link);
            return 1;
        case SingleInstance::Role::primary:
            break;
        }

        // The first use opens the log: rotation, then the session banner.
        Logger::shared();
        if (!instance.lockProblem().isEmpty())
            Logger::shared().warning(QStringLiteral("Cannot hold the single-instance lock beside the data (") +
                                     instance.lockProblem() + QStringLiteral("); the runtime folder holds it"));

        AppDelegate& appDelegate = delegate();
        // From the first step of the teardown on, a later start waits for
        // this process to end and then runs, instead of handing its link to
        // an instance that would never act on it.
        QObject::connect(&appDelegate, &AppDelegate::terminationStarted, &instance, &SingleInstance::stopListening);
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &instance, &SingleInstance::stopListening);
        QObject::connect(&instance, &SingleInstance::messageReceived, &appDelegate, [&appDelegate](const QString& message) {
            if (!message.isEmpty())
                appDelegate.handleDeepLink(message);
        });
        // The session's logout asks before captures with annotations are lost.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &appDelegate, [&appDelegate](QSessionManager& manager) {
            if (manager.allowsInteraction() && !appDelegate.applicationShouldTerminate())
                manager.cancel();
            manager.release();
        });
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &appDelegate, [&appDelegate] { appDelegate.applicationWillTerminate(); });
        // A session that ends sends SIGTERM; nobody can answer a question then.
        TerminationSignals terminationSignals;
        QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, &appDelegate,
                         [&appDelegate](int number) { appDelegate.terminateWithoutQuestions(number); });

        QTimer::singleShot(0, &appDelegate, [&appDelegate, link, lockProblem = instance.lockProblem()] {
            appDelegate.applicationDidFinishLaunching();
            if (!lockProblem.isEmpty())
                tellDataFolderUnwritable(appDelegate, lockProblem);
            if (!link.isEmpty())
                appDelegate.handleDeepLink(link);
        });
        status = app.exec();
        // Never waited for: Tesseract cannot be stopped inside a load, which
        // takes seconds on a busy machine, and the lock is held meanwhile.
        loadsAbandoned = TextRecognizer::shared().abandonLoading();
        lock = instance.passLock();
    }
    finishClosedCaptures();
    lock.reset();
    if (loadsAbandoned) {
        // A load still under way uses what the exit handlers would free
        // under it (a crash at the end): everything is written, so the
        // process ends without them.
        Logger::shared().waitForPendingWrites();
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}

// Once, at start: whatever the program writes beside the lock fails too,
// and a capture closed meanwhile would otherwise be lost without a word.
// A notification takes no keys from the user's work.
void PelloquinApp::tellDataFolderUnwritable(AppDelegate& appDelegate, const QString& problem)
{
    LanguageManager& texts = LanguageManager::shared();
    appDelegate.notices().tellOnce(UserNotices::Topic::dataFolderUnwritable, texts.string("data_folder_unwritable_title"),
                                   texts.string("data_folder_unwritable_msg")
                                       .arg(BidiText::leftToRight(problem, texts.layoutDirection())));
}

void PelloquinApp::tellUnansweredStart(const SingleInstance& instance, const QString& link)
{
    QString text = instance.unansweredText();
    if (!link.isEmpty())
        text += QStringLiteral(" Nothing was done with ") + link + QStringLiteral(": open it again once Pelloquin runs.");
    std::fprintf(stderr, "%s\n", qPrintable(text));
    tellStartFailure(text);
}

// Said where the user sees it: in a window, and in the log for a start from
// a script. The log line is appended whole, without the rotation a first use
// of the log does, which would turn over the running instance's log under it.
void PelloquinApp::tellStartFailure(const QString& text)
{
    QFile log(XdgPaths::logsDir() + QStringLiteral("/pelloquin.log"));
    if (XdgPaths::ensureUserOnlyDir(XdgPaths::logsDir()) && log.open(QIODevice::Append | QIODevice::WriteOnly)) {
        const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                             QStringLiteral(" [ERROR] ") + text + u'\n';
        log.write(line.toUtf8());
    }
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return;
    Alert::shared().run({Alert::Style::Warning, QStringLiteral("Pelloquin Did Not Start"), text, {QStringLiteral("OK")}});
}

// The entry the program looks up when it loads this library (see main.cpp).
extern "C" __attribute__((visibility("default"))) int pelloquinRunApplication(int argc, char** argv, const char* link)
{
    return PelloquinApp::run(argc, argv, QString::fromUtf8(link));
}

// The entry the program looks up to tell the user that a start could not
// hand its link over, before any instance of its own runs (see main.cpp).
extern "C" __attribute__((visibility("default"))) void pelloquinTellStartFailure(int argc, char** argv, const char* text)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelloquin"));
    QApplication::setOrganizationName(QStringLiteral("MorrowFell"));
    QApplication::setDesktopFileName(QStringLiteral("pelloquin"));
    PelloquinApp::tellStartFailure(QString::fromUtf8(text));
}
