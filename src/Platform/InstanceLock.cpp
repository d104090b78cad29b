#include "Platform/InstanceLock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

InstanceLock::InstanceLock(std::string path)
    : path_(std::move(path))
{
}

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLock::Outcome InstanceLock::tryTake()
{
    if (fd_ >= 0)
        return Outcome::taken;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        // A lock file that exists can be locked read-only as well: on a disk
        // that was mounted read-only, or that is full, it still keeps two
        // starts apart.
        if (fd < 0 && errno != ELOOP) {
            const int why = errno;  // what the user can mend, not the missing file
            fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0 && errno == ENOENT)
                errno = why;
        }
        if (fd < 0) {
            error_ = errno;
            return Outcome::unavailable;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            ::close(fd);
            if (why == EWOULDBLOCK)
                return Outcome::heldElsewhere;
            error_ = why;
            return Outcome::unavailable;
        }
        // The lock holds only while the name still leads to the file locked:
        // a file removed and made anew meanwhile is locked by nobody yet.
        struct stat locked {}, named {};
        if (::fstat(fd, &locked) == 0 && ::stat(path_.c_str(), &named) == 0 && locked.st_dev == named.st_dev
            && locked.st_ino == named.st_ino) {
            fd_ = fd;
            return Outcome::taken;
        }
        ::close(fd);
    }
    error_ = ESTALE;
    return Outcome::unavailable;
}

void InstanceLock::release()
{
    if (fd_ < 0)
        return;
    ::close(fd_);  // closing the only descriptor drops the lock
    fd_ = -1;
}

long InstanceLock::holder() const
{
    struct stat file {};
    if (::stat(path_.c_str(), &file) != 0)
        return 0;
    // Lines such as "1: FLOCK  ADVISORY  WRITE 4242 08:01:131090 0 EOF".
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks)
        return 0;
    long found = 0;
    char line[256];
    while (!found && std::fgets(line, sizeof line, locks)) {
        char kind[16], mode[16], access[16];
        long pid = 0;
        unsigned major = 0, minor = 0;
        unsigned long inode = 0;
        if (std::sscanf(line, "%*[^:]: %15s %15s %15s %ld %x:%x:%lu", kind, mode, access, &pid, &major, &minor, &inode) == 7
            && std::strcmp(kind, "FLOCK") == 0 && inode == file.st_ino && major == ::major(file.st_dev)
            && minor == ::minor(file.st_dev) && pid > 0 && pid != long(::getpid()))
            found = pid;
    }
    std::fclose(locks);
    return found;
}
