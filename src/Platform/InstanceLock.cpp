#include "Platform/InstanceLock.h"

#include "Platform/LinkHandOver.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The inode of the socket bound to the abstract `name`, from /proc/net/unix
// (lines such as "0000: 00000002 00000000 00010000 0001 01 131090 @name").
unsigned long socketInode(const std::string& name)
{
    std::FILE* sockets = std::fopen("/proc/net/unix", "re");
    if (!sockets)
        return 0;
    const std::string wanted = '@' + name;
    unsigned long found = 0;
    char line[512];
    while (!found && std::fgets(line, sizeof line, sockets)) {
        unsigned long inode = 0;
        char path[256] = {};
        if (std::sscanf(line, "%*s %*x %*x %*x %*x %*x %lu %255s", &inode, path) == 2 && wanted == path)
            found = inode;
    }
    std::fclose(sockets);
    return found;
}

// The process with a descriptor of socket `inode` open, other than this one.
long processHolding(unsigned long inode)
{
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return 0;
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "socket:[%lu]", inode);
    long found = 0;
    while (!found) {
        const dirent* process = ::readdir(processes);
        if (!process)
            break;
        char* end = nullptr;
        const long pid = std::strtol(process->d_name, &end, 10);
        if (pid <= 0 || *end != '\0' || pid == long(::getpid()))
            continue;
        char folder[64];
        std::snprintf(folder, sizeof folder, "/proc/%ld/fd", pid);
        DIR* descriptors = ::opendir(folder);
        if (!descriptors)
            continue;  // another user's, or gone
        while (const dirent* descriptor = ::readdir(descriptors)) {
            char link[sizeof folder + 1 + sizeof descriptor->d_name], target[64] = {};
            std::snprintf(link, sizeof link, "%s/%s", folder, descriptor->d_name);
            const ssize_t length = ::readlink(link, target, sizeof target - 1);
            if (length > 0 && std::strcmp(target, wanted) == 0) {
                found = pid;
                break;
            }
        }
        ::closedir(descriptors);
    }
    ::closedir(processes);
    return found;
}

}  // namespace

InstanceLock::InstanceLock(std::string name)
    : name_(std::move(name))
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
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error_ = errno;
        return Outcome::unavailable;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t length = std::min(name_.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name_.data(), length);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length)) != 0) {
        const int why = errno;
        ::close(fd);
        if (why == EADDRINUSE)
            return Outcome::heldElsewhere;
        error_ = why;
        return Outcome::unavailable;
    }
    if (::listen(fd, 64) != 0) {
        error_ = errno;
        ::close(fd);
        return Outcome::unavailable;
    }
    fd_ = fd;
    return Outcome::taken;
}

void InstanceLock::stopTakingConnections()
{
    if (fd_ < 0)
        return;
    // Connections already queued are reset: their starts see that nothing
    // took their link, and wait for this process to end.
    for (;;) {
        const int queued = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (queued < 0)
            break;
        ::close(queued);
    }
    ::shutdown(fd_, SHUT_RDWR);
}

void InstanceLock::release()
{
    if (fd_ < 0)
        return;
    ::close(fd_);  // the name is free again
    fd_ = -1;
}

long InstanceLock::holder() const
{
    // A holder that still listens says who it is, even when stopped; one
    // that is ending no longer takes connections, and is found by its socket.
    const LinkHandOver::Listener listener = LinkHandOver::listenerOf(name_);
    if (listener.pid > 0 && listener.pid != long(::getpid()))
        return listener.pid;
    const unsigned long inode = socketInode(name_);
    return inode ? processHolding(inode) : 0;
}
