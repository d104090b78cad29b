// Text models that load slowly, as on a busy machine, for journeys that start
// the real program: loaded into it with LD_PRELOAD, this library holds every
// opening of a Tesseract model file (*.traineddata) while the file that
// PELLOQUIN_SLOW_TEXT_MODELS names exists, and first leaves a file beside it
// (".reading" added to its name) to say that a load has begun. The program
// itself knows nothing of it.
#include "ModeArgument.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isModel(const char* path)
{
    const char* suffix = ".traineddata";
    const size_t length = std::strlen(path), suffixLength = std::strlen(suffix);
    return length >= suffixLength && std::strcmp(path + length - suffixLength, suffix) == 0;
}

void holdWhileTheFileExists(const char* path)
{
    const char* stall = std::getenv("PELLOQUIN_SLOW_TEXT_MODELS");
    if (!stall || !*stall || !path || !isModel(path))
        return;
    using Open = int (*)(const char*, int, ...);
    static const auto realOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    const std::string marker = std::string(stall) + ".reading";
    const int fd = realOpen(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    struct stat status {};
    while (::stat(stall, &status) == 0)
        ::usleep(20000);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    PELLOQUIN_MODE_ARGUMENT(flags, mode);
    holdWhileTheFileExists(path);
    static const auto real = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open"));
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    PELLOQUIN_MODE_ARGUMENT(flags, mode);
    holdWhileTheFileExists(path);
    static const auto real = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open64"));
    return real(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    PELLOQUIN_MODE_ARGUMENT(flags, mode);
    holdWhileTheFileExists(path);
    static const auto real = reinterpret_cast<int (*)(int, const char*, int, ...)>(dlsym(RTLD_NEXT, "openat"));
    return real(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...)
{
    PELLOQUIN_MODE_ARGUMENT(flags, mode);
    holdWhileTheFileExists(path);
    static const auto real = reinterpret_cast<int (*)(int, const char*, int, ...)>(dlsym(RTLD_NEXT, "openat64"));
    return real(folder, path, flags, mode);
}

}  // extern "C"
