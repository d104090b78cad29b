// A disk that stalls or crawls under one folder, for journeys that start the
// real program: loaded into it with LD_PRELOAD, this library stands between
// the program and the C library's file calls. While the file that
// PELLOQUIN_STALLING_DISK names exists, calls on the folder that
// PELLOQUIN_STALLING_FOLDER names (and on files opened in it) behave as
// PELLOQUIN_STALLING_CALLS says:
//   "writes" (the default)  every call that changes the folder or a file in
//                           it waits until the file is gone: a disk that
//                           holds the writes, while reads still go;
//   "all"                   every call waits, reads too: a disk that does
//                           not answer at all (a network home gone, a frozen
//                           file system);
//   "slow"                  writes to files in it go at the rate of
//                           PELLOQUIN_STALLING_RATE bytes a second, a little
//                           at a time: a slow disk whose writes still move.
// Calls from every thread wait, the program's main thread too. The program
// itself knows nothing of it.
//
// A thread that waits on a real disk that holds its calls waits inside the
// kernel, where no signal reaches it: the process's open files stay open
// until the call returns, whatever the rest of the process does, _exit too.
// The first call that waits here plays that part with a task of its own that
// shares the program's open files (not its threads: the program's end does
// not end it) and lives as long as the disk holds: whatever the program has
// not closed itself by its end stays open meanwhile, its locks and sockets
// held.
#include "ModeArgument.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

enum class Calls { writes, all, slow };

struct Settings {
    std::string trigger;
    std::string folder;  // without a trailing slash
    Calls calls = Calls::writes;
    long rate = 0;  // bytes a second, for Calls::slow
};

const Settings& settings()
{
    static const Settings read = [] {
        Settings result;
        if (const char* trigger = std::getenv("PELLOQUIN_STALLING_DISK"))
            result.trigger = trigger;
        if (const char* folder = std::getenv("PELLOQUIN_STALLING_FOLDER"))
            result.folder = folder;
        while (result.folder.size() > 1 && result.folder.back() == '/')
            result.folder.pop_back();
        const char* calls = std::getenv("PELLOQUIN_STALLING_CALLS");
        if (calls && std::strcmp(calls, "all") == 0)
            result.calls = Calls::all;
        else if (calls && std::strcmp(calls, "slow") == 0)
            result.calls = Calls::slow;
        if (const char* rate = std::getenv("PELLOQUIN_STALLING_RATE"))
            result.rate = std::atol(rate);
        return result;
    }();
    return read;
}

bool active()
{
    const Settings& chosen = settings();
    if (chosen.trigger.empty() || chosen.folder.empty())
        return false;
    // A system call of its own: the C library's calls are the ones stood in for.
    return ::syscall(SYS_faccessat, AT_FDCWD, chosen.trigger.c_str(), F_OK, 0) == 0;
}

void pause(long nanoseconds)
{
    timespec rest{nanoseconds / 1000000000L, nanoseconds % 1000000000L};
    while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

// In a task forked off with the program's open files: only system calls.
[[noreturn]] void holdTheFilesWhileActive()
{
    while (active())
        pause(20000000L);
    ::syscall(SYS_exit, 0);
    __builtin_unreachable();
}

void holdTheFilesInTheKernel()
{
    static std::atomic<bool> holding = false;
    if (holding.exchange(true))
        return;
    // Like fork(), on a copy of this thread's stack, but sharing the open
    // files; no signal tells the program when it ends.
    if (::syscall(SYS_clone, long(CLONE_FILES), 0L, 0L, 0L, 0L) == 0)
        holdTheFilesWhileActive();
}

void waitWhileActive()
{
    const int saved = errno;
    if (active())
        holdTheFilesInTheKernel();
    while (active())
        pause(20000000L);
    errno = saved;
}

// Descriptors opened on the folder, by number.
constexpr int trackedLimit = 1 << 16;
std::atomic<bool> tracked[trackedLimit];

bool isTracked(int fd)
{
    return fd >= 0 && fd < trackedLimit && tracked[fd].load();
}

void track(int fd, bool inside)
{
    if (fd >= 0 && fd < trackedLimit)
        tracked[fd].store(inside);
}

bool inFolder(const char* path)
{
    const std::string& folder = settings().folder;
    if (!path || folder.empty() || std::strncmp(path, folder.c_str(), folder.size()) != 0)
        return false;
    const char next = path[folder.size()];
    return next == '\0' || next == '/';
}

// A path relative to a descriptor opened on the folder is in it too.
bool inFolderAt(int dirfd, const char* path)
{
    return inFolder(path) || (path && path[0] != '/' && isTracked(dirfd));
}

bool writes(int flags)
{
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

// Before a call that changes the folder.
void beforeChange(bool inside)
{
    if (inside && settings().calls != Calls::slow)
        waitWhileActive();
}

// Before a call that only reads the folder.
void beforeRead(bool inside)
{
    if (inside && settings().calls == Calls::all)
        waitWhileActive();
}

void beforeOpen(bool inside, int flags)
{
    if (writes(flags))
        beforeChange(inside);
    else
        beforeRead(inside);
}

// How much of a write to a file in the folder goes now: all of it, or on a
// slow disk a little, after the time the disk takes for it.
size_t beforeWrite(int fd, size_t size)
{
    if (!isTracked(fd))
        return size;
    const Settings& chosen = settings();
    if (chosen.calls != Calls::slow) {
        waitWhileActive();
        return size;
    }
    if (chosen.rate <= 0 || !active())
        return size;
    const size_t piece = std::min<size_t>(size, 4096);
    pause(long(1000000000.0 * double(piece) / double(chosen.rate)));
    return piece;
}

template <typename Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);

int openThrough(OpenFunction function, const char* path, int flags, mode_t mode)
{
    const bool inside = inFolder(path);
    beforeOpen(inside, flags);
    const int fd = function(path, flags, mode);
    track(fd, inside);
    return fd;
}

int openAtThrough(OpenAtFunction function, int dirfd, const char* path, int flags, mode_t mode)
{
    const bool inside = inFolderAt(dirfd, path);
    beforeOpen(inside, flags);
    const int fd = function(dirfd, path, flags, mode);
    track(fd, inside);
    return fd;
}

using FopenFunction = FILE* (*)(const char*, const char*);

FILE* fopenThrough(FopenFunction function, const char* path, const char* mode)
{
    const bool inside = inFolder(path);
    const bool writing = mode && (mode[0] != 'r' || std::strchr(mode, '+'));
    beforeOpen(inside, writing ? O_WRONLY : O_RDONLY);
    FILE* file = function(path, mode);
    if (file)
        track(fileno(file), inside);
    return file;
}

}  // namespace

#define PELLOQUIN_REAL(name) static const auto real_##name = real<decltype(&::name)>(#name)

// A stand-in for the C library's `name` that calls `before(inside)` first.
#define PELLOQUIN_STAND_IN(type, name, parameters, arguments, before, inside) \
    type name parameters                                                    \
    {                                                                       \
        PELLOQUIN_REAL(name);                                               \
        before(inside);                                                     \
        return real_##name arguments;                                       \
    }

extern "C" {

int open(const char* path, int flags, ...)
{
    PELLOQUIN_MODE_ARGUMENT(flags, mode);
    static const auto function = real<OpenFunction>("open");
    return openThrough(function, path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    PELLOQUIN_MODE_ARGUMENT(flags, mode);
    static const auto function = real<OpenFunction>("open64");
    return openThrough(function, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    PELLOQUIN_MODE_ARGUMENT(flags, mode);
    static const auto function = real<OpenAtFunction>("openat");
    return openAtThrough(function, dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    PELLOQUIN_MODE_ARGUMENT(flags, mode);
    static const auto function = real<OpenAtFunction>("openat64");
    return openAtThrough(function, dirfd, path, flags, mode);
}

int __open_2(const char* path, int flags)
{
    static const auto function = real<OpenFunction>("open");
    return openThrough(function, path, flags, 0);
}

int __open64_2(const char* path, int flags)
{
    static const auto function = real<OpenFunction>("open64");
    return openThrough(function, path, flags, 0);
}

int __openat_2(int dirfd, const char* path, int flags)
{
    static const auto function = real<OpenAtFunction>("openat");
    return openAtThrough(function, dirfd, path, flags, 0);
}

int __openat64_2(int dirfd, const char* path, int flags)
{
    static const auto function = real<OpenAtFunction>("openat64");
    return openAtThrough(function, dirfd, path, flags, 0);
}

int creat(const char* path, mode_t mode)
{
    return open(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

int creat64(const char* path, mode_t mode)
{
    return open64(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

FILE* fopen(const char* path, const char* mode)
{
    static const auto function = real<FopenFunction>("fopen");
    return fopenThrough(function, path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    static const auto function = real<FopenFunction>("fopen64");
    return fopenThrough(function, path, mode);
}

int fclose(FILE* file)
{
    PELLOQUIN_REAL(fclose);
    if (file)
        track(fileno(file), false);
    return real_fclose(file);
}

int close(int fd)
{
    PELLOQUIN_REAL(close);
    track(fd, false);
    return real_close(fd);
}

DIR* opendir(const char* path)
{
    PELLOQUIN_REAL(opendir);
    const bool inside = inFolder(path);
    beforeRead(inside);
    DIR* folder = real_opendir(path);
    if (folder)
        track(dirfd(folder), inside);
    return folder;
}

int closedir(DIR* folder)
{
    PELLOQUIN_REAL(closedir);
    if (folder)
        track(dirfd(folder), false);
    return real_closedir(folder);
}

ssize_t write(int fd, const void* data, size_t size)
{
    PELLOQUIN_REAL(write);
    return real_write(fd, data, beforeWrite(fd, size));
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    PELLOQUIN_REAL(pwrite);
    return real_pwrite(fd, data, beforeWrite(fd, size), offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset)
{
    PELLOQUIN_REAL(pwrite64);
    return real_pwrite64(fd, data, beforeWrite(fd, size), offset);
}

ssize_t writev(int fd, const iovec* parts, int count)
{
    PELLOQUIN_REAL(writev);
    if (isTracked(fd) && count > 0) {
        // One part at a time: a short write is a write all the same.
        const size_t first = beforeWrite(fd, parts[0].iov_len);
        PELLOQUIN_REAL(write);
        return real_write(fd, parts[0].iov_base, first);
    }
    return real_writev(fd, parts, count);
}

// Calls on files opened in the folder.
PELLOQUIN_STAND_IN(ssize_t, read, (int fd, void* data, size_t size), (fd, data, size), beforeRead, isTracked(fd))
PELLOQUIN_STAND_IN(ssize_t, pread, (int fd, void* data, size_t size, off_t offset), (fd, data, size, offset), beforeRead, isTracked(fd))
PELLOQUIN_STAND_IN(ssize_t, pread64, (int fd, void* data, size_t size, off64_t offset), (fd, data, size, offset), beforeRead, isTracked(fd))
PELLOQUIN_STAND_IN(int, fsync, (int fd), (fd), beforeChange, isTracked(fd))
PELLOQUIN_STAND_IN(int, fdatasync, (int fd), (fd), beforeChange, isTracked(fd))
PELLOQUIN_STAND_IN(int, ftruncate, (int fd, off_t length), (fd, length), beforeChange, isTracked(fd))
PELLOQUIN_STAND_IN(int, ftruncate64, (int fd, off64_t length), (fd, length), beforeChange, isTracked(fd))
PELLOQUIN_STAND_IN(int, fchmod, (int fd, mode_t mode), (fd, mode), beforeChange, isTracked(fd))
PELLOQUIN_STAND_IN(int, fstat, (int fd, struct stat* status), (fd, status), beforeRead, isTracked(fd))
PELLOQUIN_STAND_IN(int, fstat64, (int fd, struct stat64* status), (fd, status), beforeRead, isTracked(fd))
PELLOQUIN_STAND_IN(int, flock, (int fd, int operation), (fd, operation), beforeRead, isTracked(fd))

// Calls that change the folder.
PELLOQUIN_STAND_IN(int, mkdir, (const char* path, mode_t mode), (path, mode), beforeChange, inFolder(path))
PELLOQUIN_STAND_IN(int, mkdirat, (int dirfd, const char* path, mode_t mode), (dirfd, path, mode), beforeChange, inFolderAt(dirfd, path))
PELLOQUIN_STAND_IN(int, rmdir, (const char* path), (path), beforeChange, inFolder(path))
PELLOQUIN_STAND_IN(int, unlink, (const char* path), (path), beforeChange, inFolder(path))
PELLOQUIN_STAND_IN(int, unlinkat, (int dirfd, const char* path, int flags), (dirfd, path, flags), beforeChange, inFolderAt(dirfd, path))
PELLOQUIN_STAND_IN(int, remove, (const char* path), (path), beforeChange, inFolder(path))
PELLOQUIN_STAND_IN(int, rename, (const char* from, const char* to), (from, to), beforeChange, inFolder(from) || inFolder(to))
PELLOQUIN_STAND_IN(int, renameat, (int fromDir, const char* from, int toDir, const char* to), (fromDir, from, toDir, to), beforeChange, inFolderAt(fromDir, from) || inFolderAt(toDir, to))
PELLOQUIN_STAND_IN(int, renameat2, (int fromDir, const char* from, int toDir, const char* to, unsigned int flags), (fromDir, from, toDir, to, flags), beforeChange, inFolderAt(fromDir, from) || inFolderAt(toDir, to))
PELLOQUIN_STAND_IN(int, link, (const char* from, const char* to), (from, to), beforeChange, inFolder(from) || inFolder(to))
PELLOQUIN_STAND_IN(int, linkat, (int fromDir, const char* from, int toDir, const char* to, int flags), (fromDir, from, toDir, to, flags), beforeChange, inFolderAt(fromDir, from) || inFolderAt(toDir, to))
PELLOQUIN_STAND_IN(int, symlink, (const char* target, const char* path), (target, path), beforeChange, inFolder(path))
PELLOQUIN_STAND_IN(int, chmod, (const char* path, mode_t mode), (path, mode), beforeChange, inFolder(path))
PELLOQUIN_STAND_IN(int, fchmodat, (int dirfd, const char* path, mode_t mode, int flags), (dirfd, path, mode, flags), beforeChange, inFolderAt(dirfd, path))
PELLOQUIN_STAND_IN(int, truncate, (const char* path, off_t length), (path, length), beforeChange, inFolder(path))
PELLOQUIN_STAND_IN(int, utimensat, (int dirfd, const char* path, const timespec times[2], int flags), (dirfd, path, times, flags), beforeChange, inFolderAt(dirfd, path))

// Calls that only look.
PELLOQUIN_STAND_IN(int, stat, (const char* path, struct stat* status), (path, status), beforeRead, inFolder(path))
PELLOQUIN_STAND_IN(int, stat64, (const char* path, struct stat64* status), (path, status), beforeRead, inFolder(path))
PELLOQUIN_STAND_IN(int, lstat, (const char* path, struct stat* status), (path, status), beforeRead, inFolder(path))
PELLOQUIN_STAND_IN(int, lstat64, (const char* path, struct stat64* status), (path, status), beforeRead, inFolder(path))
PELLOQUIN_STAND_IN(int, fstatat, (int dirfd, const char* path, struct stat* status, int flags), (dirfd, path, status, flags), beforeRead, inFolderAt(dirfd, path) || ((flags & AT_EMPTY_PATH) && isTracked(dirfd)))
PELLOQUIN_STAND_IN(int, fstatat64, (int dirfd, const char* path, struct stat64* status, int flags), (dirfd, path, status, flags), beforeRead, inFolderAt(dirfd, path) || ((flags & AT_EMPTY_PATH) && isTracked(dirfd)))
PELLOQUIN_STAND_IN(int, statx, (int dirfd, const char* path, int flags, unsigned int mask, struct statx* status), (dirfd, path, flags, mask, status), beforeRead, inFolderAt(dirfd, path) || ((flags & AT_EMPTY_PATH) && isTracked(dirfd)))
PELLOQUIN_STAND_IN(int, access, (const char* path, int mode), (path, mode), beforeRead, inFolder(path))
PELLOQUIN_STAND_IN(int, faccessat, (int dirfd, const char* path, int mode, int flags), (dirfd, path, mode, flags), beforeRead, inFolderAt(dirfd, path))
PELLOQUIN_STAND_IN(int, euidaccess, (const char* path, int mode), (path, mode), beforeRead, inFolder(path))
PELLOQUIN_STAND_IN(ssize_t, readlink, (const char* path, char* buffer, size_t size), (path, buffer, size), beforeRead, inFolder(path))
PELLOQUIN_STAND_IN(char*, realpath, (const char* path, char* resolved), (path, resolved), beforeRead, inFolder(path))

}  // extern "C"
