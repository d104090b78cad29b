// Pelloquin's entry point. A later start only hands its link to the instance
// that is already running, so this program loads nothing for that: no Qt, no
// display connection, none of the capture or recognition libraries; its
// run is little more than starting a process and one message on a local
// socket. The start that runs loads the application library, and Qt, then.
#include "Platform/LinkHandOver.h"
#include "Platform/MemoryPolicy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

namespace {

constexpr int kConnectTimeoutMs = 1000;
// A running instance answers at once; one that has not within this (it is
// stopped, or hangs) is named to the user, with what to do, well within ten
// seconds of the start.
constexpr int kAcknowledgementTimeoutMs = 7000;

bool startsWith(const char* argument, const char* prefix, bool ignoringCase = false)
{
    const size_t length = std::strlen(prefix);
    return ignoringCase ? ::strncasecmp(argument, prefix, length) == 0 : std::strncmp(argument, prefix, length) == 0;
}

std::string linkArgument(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (startsWith(argv[i], "pelloquin:", true))
            return argv[i];
    }
    return {};
}

// A restart's new instance ("--after-exit-of=<pid>", see InstanceLauncher)
// must not hand itself to the instance that is quitting: it waits for it to
// go, in the application library, and starts then.
bool isRestart(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (startsWith(argv[i], "--after-exit-of="))
            return true;
    }
    return false;
}

void* applicationLibrary()
{
    // Found beside this program in the build, and in lib/pelloquin when
    // installed, through this program's run path.
    void* library = dlopen(PELLOQUIN_APP_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    if (!library)
        std::fprintf(stderr, "Pelloquin could not load %s: %s\n", PELLOQUIN_APP_LIBRARY, dlerror());
    return library;
}

// In the user's language on the terminal and in the log, and, where a
// display is (a start from a menu or a browser has no terminal), in a window
// too, all said by the application library; in English on the terminal
// where that cannot be loaded.
int reportUndelivered(int argc, char** argv, const std::string& link, LinkHandOver::Undelivered why,
                      const LinkHandOver::Listener& holder = {})
{
    if (void* library = applicationLibrary()) {
        using Tell = void (*)(int, char**, int, const char*, long, long);
        if (const auto tell = reinterpret_cast<Tell>(dlsym(library, "pelloquinTellStartFailure"))) {
            tell(argc, argv, int(why), link.c_str(), holder.pid, holder.uid);
            return 1;
        }
    }
    std::fprintf(stderr, "%s\n", LinkHandOver::undeliveredText(link, why).c_str());
    return 1;
}

// While an instance of this profile runs, the link goes to it before this
// process loads any library: it listens on a name made of the profile's data
// folder, whatever path either start took to it. Nothing when none of this
// user takes the connection (the full start then decides under the lock:
// it waits for an instance that is ending, and runs where the name is held
// by another user's process but nothing holds the profile).
std::optional<int> handOverToRunningInstance(int argc, char** argv, const std::string& link)
{
    const std::string folder = LinkHandOver::dataFolder();
    if (folder.empty())
        return std::nullopt;
    const std::string name = LinkHandOver::instanceName(folder);
    LinkHandOver::Listener listener;
    if (!LinkHandOver::isSendable(link)) {
        // The running instance would refuse it: said at once, no window to
        // wait on. With none running, the full start judges the link itself.
        listener = LinkHandOver::listenerOf(name);
        if (listener.pid > 0 && listener.uid == long(::getuid()))
            return reportUndelivered(argc, argv, link, LinkHandOver::Undelivered::refused);
        return std::nullopt;
    }
    switch (LinkHandOver::handOver(name, link, kConnectTimeoutMs, kAcknowledgementTimeoutMs, &listener)) {
    case LinkHandOver::Result::delivered:
        return 0;
    case LinkHandOver::Result::failed:
        // The running instance may have the link: never hand it over twice.
        return reportUndelivered(argc, argv, link, LinkHandOver::Undelivered::busy, listener);
    case LinkHandOver::Result::refused:
        return reportUndelivered(argc, argv, link, LinkHandOver::Undelivered::refused);
    case LinkHandOver::Result::otherUser:  // handed nothing; the lock tells whose it is
    case LinkHandOver::Result::noListener:
        break;  // none runs, or it is ending: the full start decides
    }
    return std::nullopt;
}

int runApplication(int argc, char** argv, const std::string& link)
{
    void* library = applicationLibrary();
    if (!library)
        return 1;
    using Run = int (*)(int, char**, const char*);
    const auto run = reinterpret_cast<Run>(dlsym(library, "pelloquinRunApplication"));
    if (!run) {
        std::fprintf(stderr, "Pelloquin's application library has no entry: %s\n", dlerror());
        return 1;
    }
    return run(argc, argv, link.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    MemoryPolicy::returnLargeBlocksToSystem();

    // Pelloquin grabs the screen and the keyboard through X11; a Wayland
    // session without X11 offers neither.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || !*platform) {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        platform = "xcb";
    }
    const char* display = std::getenv("DISPLAY");
    if (std::strcmp(platform, "xcb") == 0 && (!display || !*display)) {
        std::fputs("Pelloquin needs an X11 display (DISPLAY is not set). It does not run on Wayland without X11.\n", stderr);
        return 1;
    }

    const std::string link = linkArgument(argc, argv);
    if (!isRestart(argc, argv)) {
        if (const auto status = handOverToRunningInstance(argc, argv, link))
            return *status;
    }
    return runApplication(argc, argv, link);
}
