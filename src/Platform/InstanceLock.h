#pragma once

#include <atomic>
#include <string>

#include <sys/types.h>

// The lock that keeps one running instance per profile: an advisory lock
// (flock) on the profile's data folder, opened read-only. It needs no write
// and no space, so a read-only or full disk or a folder this account may not
// write never moves it; it is held on the folder itself, so every path that
// reaches the folder (a symlink, a bind mount, `..`, a relative HOME) meets
// it, from every network namespace and every account; and the kernel lets go
// of it when the process ends, however it ends. A folder that does not exist
// yet is made under its nearest existing parent's lock; where it cannot be
// made (a read-only disk, another account's folder), that parent carries the
// lock.
//
// While held, a socket in the abstract namespace takes the links that later
// starts hand over (LinkHandOver::instanceName). The name is only the way in:
// where it cannot be bound (another process holds it, or binding is refused
// here), the instance still runs and says why (handOverProblem). Only where
// the folder cannot carry the lock at all does the name keep two starts apart.
class InstanceLock {
public:
    // `folder` is the profile's data folder; `name` the abstract socket name.
    InstanceLock(std::string folder, std::string name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // `taken`: this process holds the profile now (and listens, where it
    // can); `heldElsewhere`: a live process holds it.
    enum class Outcome { taken, heldElsewhere };
    Outcome tryTake();
    // Lets go of the socket, then of the lock, so a start that takes the lock
    // finds the name free. Safe from any thread: the ending calls it just
    // before _exit, so a thread stuck in the kernel holds neither.
    void release();
    bool held() const { return held_; }

    // The listening socket while held (non-blocking); -1 when this instance
    // takes no links.
    int descriptor() const { return socketFd_; }
    // Later connections are refused from now on, but the lock and the name
    // stay held until release(): a start meanwhile waits for this process
    // to end.
    void stopTakingConnections();

    // The process that holds the profile when another one does, and its
    // user, as the kernel tells (pid 0 and uid -1 when it cannot).
    struct Holder {
        long pid = 0;
        long uid = -1;
    };
    Holder holder() const;

    const std::string& name() const { return name_; }
    // Why later starts cannot hand links to this instance; empty when they can.
    const std::string& handOverProblem() const { return handOverProblem_; }
    // Why the folder could not carry the lock (the name alone then keeps
    // starts apart); empty when it does.
    const std::string& lockProblem() const { return lockProblem_; }

private:
    enum class Locking { locked, heldElsewhere, unavailable };
    Locking lockFolder(int* fd);
    Locking lockOrNote(int fd, int* locked);
    enum class Listening { listening, nameHeld, failed };
    Listening listen(bool folderLocked);

    std::string folder_;
    std::string name_;
    std::atomic<int> lockFd_{-1};
    std::atomic<int> socketFd_{-1};
    std::atomic<bool> held_{false};
    // The folder (or parent) whose lock another process holds.
    dev_t heldDevice_ = 0;
    ino_t heldInode_ = 0;
    std::string handOverProblem_;
    std::string lockProblem_;
};
