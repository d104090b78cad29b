#include "Platform/InstanceLock.h"

#include "Platform/LinkHandOver.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int openFolder(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The nearest folder above `path` that exists.
std::string existingParent(std::string path)
{
    for (;;) {
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos)
            return ".";
        path = slash == 0 ? std::string("/") : path.substr(0, slash);
        struct stat status {};
        if (path == "/" || ::stat(path.c_str(), &status) == 0)
            return path;
    }
}

// Makes `path` and the folders above it that are missing; the last one
// user-only, as every folder that holds user data.
bool makeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        if (::mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string describe(int error)
{
    return std::strerror(error);
}

// Who holds a name this instance wanted, as the later starts will meet it.
std::string nameHolder(const LinkHandOver::Binding& binding)
{
    if (binding.pid <= 0)
        return "a process of another user that this one cannot see";
    std::string holder = "process " + std::to_string(binding.pid) + " of user " + std::to_string(binding.uid);
    return binding.listening ? holder : holder + ", which does not listen";
}

}  // namespace

InstanceLock::InstanceLock(std::string folder, std::string name)
    : folder_(std::move(folder))
    , name_(std::move(name))
{
}

InstanceLock::~InstanceLock()
{
    release();
}

InstanceLock::Locking InstanceLock::lockOrNote(int fd, int* locked)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        *locked = fd;
        return Locking::locked;
    }
    const int why = errno;
    struct stat status {};
    if (why == EWOULDBLOCK && ::fstat(fd, &status) == 0) {
        heldDevice_ = status.st_dev;
        heldInode_ = status.st_ino;
    }
    ::close(fd);
    errno = why;
    return why == EWOULDBLOCK ? Locking::heldElsewhere : Locking::unavailable;
}

InstanceLock::Locking InstanceLock::lockFolder(int* fd)
{
    const int folder = openFolder(folder_);
    if (folder >= 0)
        return lockOrNote(folder, fd);
    if (errno != ENOENT)
        return Locking::unavailable;
    // Made under its parent's lock, so that two starts never both make and
    // lock it; where it cannot be made, the parent's lock is the profile's.
    const int parentFolder = openFolder(existingParent(folder_));
    if (parentFolder < 0)
        return Locking::unavailable;
    int parent = -1;
    if (const Locking locking = lockOrNote(parentFolder, &parent); locking != Locking::locked)
        return locking;
    const int made = makeFolders(folder_) ? openFolder(folder_) : -1;
    if (made < 0) {
        *fd = parent;
        return Locking::locked;
    }
    const Locking locking = lockOrNote(made, fd);
    ::close(parent);
    return locking;
}

InstanceLock::Outcome InstanceLock::tryTake()
{
    if (held_)
        return Outcome::taken;
    handOverProblem_.clear();
    lockProblem_.clear();
    int fd = -1;
    switch (lockFolder(&fd)) {
    case Locking::heldElsewhere:
        return Outcome::heldElsewhere;
    case Locking::unavailable:
        lockProblem_ = folder_ + ": " + describe(errno);
        break;
    case Locking::locked:
        lockFd_ = fd;
        break;
    }
    // Where the folder cannot carry the lock, the name is all that keeps
    // two starts apart (within one network namespace).
    if (listen(fd >= 0) == Listening::nameHeld && fd < 0)
        return Outcome::heldElsewhere;
    held_ = true;
    return Outcome::taken;
}

InstanceLock::Listening InstanceLock::listen(bool folderLocked)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        handOverProblem_ = "no local socket can be made here (" + describe(errno) + ")";
        return Listening::failed;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t length = std::min(name_.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name_.data(), length);
    const auto size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
    // An instance that has just ended may close its socket a moment after
    // its lock (the kernel closes an ending process's files in turn).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(folderLocked ? 250 : 0);
    int bound;
    while ((bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), size)) != 0 && errno == EADDRINUSE
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (bound != 0) {
        const int why = errno;
        ::close(fd);
        if (why != EADDRINUSE) {
            handOverProblem_ = "binding its name was refused (" + describe(why) + ")";
            return Listening::failed;
        }
        if (folderLocked)
            handOverProblem_ = "its name is held by " + nameHolder(LinkHandOver::bindingOf(name_));
        return Listening::nameHeld;
    }
    if (::listen(fd, 64) != 0) {
        handOverProblem_ = "it cannot listen (" + describe(errno) + ")";
        ::close(fd);
        return Listening::failed;
    }
    socketFd_ = fd;
    return Listening::listening;
}

void InstanceLock::stopTakingConnections()
{
    const int fd = socketFd_;
    if (fd < 0)
        return;
    // Connections already queued are reset: their starts see that nothing
    // took their link, and wait for this process to end.
    for (;;) {
        const int queued = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (queued < 0)
            break;
        ::close(queued);
    }
    ::shutdown(fd, SHUT_RDWR);
}

void InstanceLock::release()
{
    if (const int socket = socketFd_.exchange(-1); socket >= 0)
        ::close(socket);
    if (const int lock = lockFd_.exchange(-1); lock >= 0)
        ::close(lock);
    held_ = false;
}

InstanceLock::Holder InstanceLock::holder() const
{
    if (heldInode_ == 0) {
        // Held by the name alone: a holder that still listens says who it
        // is, even when stopped; one that is ending is found by its socket.
        const LinkHandOver::Listener listener = LinkHandOver::listenerOf(name_);
        if (listener.pid > 0 && listener.pid != long(::getpid()))
            return {listener.pid, listener.uid};
        const LinkHandOver::Binding binding = LinkHandOver::bindingOf(name_);
        return {binding.pid, binding.uid};
    }
    // The kernel's table of locks: "1: FLOCK  ADVISORY  WRITE 4242 fd:01:131090 0 EOF"
    // ("1: -> FLOCK ..." for a process waiting for it). A file system whose
    // inodes report another device than the lock table (btrfs subvolumes)
    // is matched by the inode alone.
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (!locks)
        return {};
    long exact = 0, sameInode = 0;
    char line[256];
    while (!exact && std::fgets(line, sizeof line, locks)) {
        char kind[16] = {}, mode[16] = {};
        long pid = 0;
        unsigned int major = 0, minor = 0;
        unsigned long inode = 0;
        if (std::sscanf(line, "%*[^:]: %15s %*s %15s %ld %x:%x:%lu", kind, mode, &pid, &major, &minor, &inode) != 6
            || std::strcmp(kind, "FLOCK") != 0 || std::strcmp(mode, "WRITE") != 0 || inode != heldInode_ || pid <= 0)
            continue;
        if (makedev(major, minor) == heldDevice_)
            exact = pid;
        else if (!sameInode)
            sameInode = pid;
    }
    std::fclose(locks);
    const long pid = exact ? exact : sameInode;
    return {pid, LinkHandOver::userOf(pid)};
}
