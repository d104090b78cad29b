#include "App/PelloquinApp.h"

#include "App/AppDelegate.h"
#include "Cache/CacheManager.h"
#include "Core/Logger.h"
#include "Core/SymbolIcons.h"
#include "Platform/InstanceLauncher.h"
#include "Platform/SingleInstance.h"
#include "Platform/TerminationSignals.h"
#include "Platform/TextRecognizer.h"
#include "UI/MenuStyle.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>

// The ending waits for closed captures only so long (a session that ends will
// not wait for a stalled disk), but the process must not end under a write
// still running: the exit handlers tear down what it uses (OpenSSL cleans
// itself up at exit, and a seal after that crashed), and the capture would
// be lost with it. With the windows gone, the captures stay in memory until
// the disk has taken them, unless the session kills the process first.
void PelloquinApp::finishClosedCaptures()
{
    CacheManager& cache = CacheManager::shared();
    // Nobody is left to open a capture whose write fails; the cache logs it.
    cache.setWriteFailureHandler({});
    if (!cache.waitForPendingWrites(std::chrono::milliseconds(0)))
        Logger::shared().warning(QStringLiteral("Waiting for closed captures to reach the disk before ending"));
    cache.waitForPendingWrites();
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
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Pelloquin"));
        QApplication::setOrganizationName(QStringLiteral("MorrowFell"));
        QApplication::setDesktopFileName(QStringLiteral("pelloquin"));
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setStyle(new MenuStyle);  // the application owns it
        // Every titled window shows it, the alerts and dialogs too, where
        // some window managers draw a blank one instead.
        QApplication::setWindowIcon(SymbolIcons::appIcon());

        SingleInstance instance;
        switch (const auto role = instance.start(link)) {
        case SingleInstance::Role::secondary:
            return 0;  // the running instance has the link
        case SingleInstance::Role::busy:
        case SingleInstance::Role::refused:
        case SingleInstance::Role::failed:
            std::fprintf(stderr, "%s\n", qPrintable(SingleInstance::undeliveredText(link, role)));
            return 1;
        case SingleInstance::Role::primary:
            break;
        }

        // The first use opens the log: rotation, then the session banner.
        Logger::shared();

        AppDelegate& appDelegate = delegate();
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

        QTimer::singleShot(0, &appDelegate, [&appDelegate, link] {
            appDelegate.applicationDidFinishLaunching();
            if (!link.isEmpty())
                appDelegate.handleDeepLink(link);
        });
        status = app.exec();
        TextRecognizer::shared().stopLoadingAhead();
    }
    finishClosedCaptures();
    return status;
}

// The entry the program looks up when it loads this library (see main.cpp).
extern "C" __attribute__((visibility("default"))) int pelloquinRunApplication(int argc, char** argv, const char* link)
{
    return PelloquinApp::run(argc, argv, QString::fromUtf8(link));
}
