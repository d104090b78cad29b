// Pelloquin's entry point. A later start only hands its link to the instance
// that is already running, so this program links no more than that needs: no
// display connection, no widgets, none of the capture or recognition
// libraries. The start that runs loads the application library then.
#include "Platform/InstanceLauncher.h"
#include "Platform/MemoryPolicy.h"
#include "Platform/SingleInstance.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <optional>

#include <dlfcn.h>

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

int reportUndelivered(const QString& link, SingleInstance::Role role)
{
    std::fprintf(stderr, "%s\n", qPrintable(SingleInstance::undeliveredText(link, role)));
    return 1;
}

// While an instance listens, the link goes to it before this process connects
// to the display or builds any GUI. Nothing when no instance listens (the full
// start then decides under its lock).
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

int runApplication(int argc, char** argv, const QString& link)
{
    // Found beside the base library, through this program's run path.
    void* library = dlopen(PELLOQUIN_APP_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        std::fprintf(stderr, "Pelloquin could not load %s: %s\n", PELLOQUIN_APP_LIBRARY, dlerror());
        return 1;
    }
    using Run = int (*)(int, char**, const char*);
    const auto run = reinterpret_cast<Run>(dlsym(library, "pelloquinRunApplication"));
    if (!run) {
        std::fprintf(stderr, "Pelloquin's application library has no entry: %s\n", dlerror());
        return 1;
    }
    return run(argc, argv, link.toUtf8().constData());
}

}  // namespace

int main(int argc, char** argv)
{
    MemoryPolicy::returnLargeBlocksToSystem();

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
    return runApplication(argc, argv, link);
}
