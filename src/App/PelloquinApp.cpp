#include "App/PelloquinApp.h"

#include "App/AppDelegate.h"
#include "Core/Logger.h"
#include "Platform/InstanceLauncher.h"
#include "Platform/SingleInstance.h"
#include "Platform/TerminationSignals.h"

#include <QApplication>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>
#include <optional>

namespace {

QString linkArgument(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QLatin1String("pelloquin:"), Qt::CaseInsensitive))
            return argument;
    }
    return QString();
}

// A link that did not reach the running instance is said so, with the link,
// so whoever started us (a browser, a script, a key binding) can try again.
int reportUndelivered(const QString& link, SingleInstance::Role role)
{
    const QByteArray shown = link.isEmpty() ? QByteArray("(no link)") : link.left(200).toUtf8();
    switch (role) {
    case SingleInstance::Role::busy:
        std::fprintf(stderr, "Pelloquin is running but did not confirm %s in time; it may still act on it.\n", shown.constData());
        break;
    case SingleInstance::Role::refused:
        std::fprintf(stderr, "Pelloquin refused %s: a link is one line of at most %lld bytes.\n", shown.constData(),
                     static_cast<long long>(SingleInstance::maximumMessageLength - 1));
        break;
    default:
        std::fputs("Pelloquin could not reach its running instance or become one.\n", stderr);
        break;
    }
    return 1;
}

// A later start is a small client: while an instance listens, the link goes
// to it before this process connects to the display or builds any GUI, which
// would cost it more than loading the program does. Nothing when no instance
// listens (the full start then decides under its lock).
std::optional<int> handOverToRunningInstance(int& argc, char** argv, const QString& link)
{
    QCoreApplication client(argc, argv);
    SingleInstance instance;
    switch (instance.handOver(link)) {
    case SingleInstance::HandOver::delivered:
        return 0;
    case SingleInstance::HandOver::failed:
        // The running instance may have the link: never hand it over twice.
        return reportUndelivered(link, SingleInstance::Role::busy);
    case SingleInstance::HandOver::refused:
        return reportUndelivered(link, SingleInstance::Role::refused);
    case SingleInstance::HandOver::noListener:
        break;  // none runs, or it is too busy to take a connection: the full start decides
    }
    return std::nullopt;
}

}  // namespace

AppDelegate& PelloquinApp::delegate()
{
    static AppDelegate* delegate = new AppDelegate();  // lives until the process ends
    return *delegate;
}

int PelloquinApp::main(int argc, char** argv)
{
    // Pelloquin grabs the screen and the keyboard through X11; a Wayland
    // session without X11 offers neither.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fputs("Pelloquin needs an X11 display (DISPLAY is not set). It does not run on Wayland without X11.\n", stderr);
        return 1;
    }

    // A restart's new instance starts only once the old one has gone: before
    // that it would hand itself to the quitting instance and vanish.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const qint64 previous = InstanceLauncher::pidToWaitFor(arguments))
        InstanceLauncher::waitForExitOf(previous, std::chrono::seconds(30));

    const QString link = linkArgument(argc, argv);
    if (const auto status = handOverToRunningInstance(argc, argv, link))
        return *status;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelloquin"));
    QApplication::setOrganizationName(QStringLiteral("MorrowFell"));
    QApplication::setDesktopFileName(QStringLiteral("pelloquin"));
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    switch (const auto role = instance.start(link)) {
    case SingleInstance::Role::secondary:
        return 0;  // the running instance has the link
    case SingleInstance::Role::busy:
    case SingleInstance::Role::refused:
    case SingleInstance::Role::failed:
        return reportUndelivered(link, role);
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
    return app.exec();
}
