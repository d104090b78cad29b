#pragma once

#include <string>

// The lock that keeps one running instance per profile: a socket bound to a
// name in the abstract namespace (see LinkHandOver::instanceName), held for
// as long as this object holds it. Only one socket can hold a name; the
// kernel frees it when the process ends, however it ends. It needs no file,
// no folder, no write and no space, so a read-only or full disk, a data folder
// without rights, or another runtime folder never moves it: every start of
// the profile meets the same lock. The socket listens too: it is where later
// starts hand their links over.
class InstanceLock {
public:
    explicit InstanceLock(std::string name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // `taken`: this process holds it now, and listens; `heldElsewhere`: a
    // live process holds it; `unavailable`: it cannot be had for another
    // reason (no local sockets here), which error() names.
    enum class Outcome { taken, heldElsewhere, unavailable };
    Outcome tryTake();
    void release();
    bool held() const { return fd_ >= 0; }

    // The listening socket while held (non-blocking), -1 otherwise.
    int descriptor() const { return fd_; }
    // Later connections are refused from now on, but the name stays held
    // until release(): a start meanwhile waits for this process to end.
    void stopTakingConnections();

    // The process that holds the lock, as the kernel tells it (0 when it
    // cannot tell): for telling the user which process to end.
    long holder() const;

    const std::string& name() const { return name_; }
    // The errno of the last `unavailable`.
    int error() const { return error_; }

private:
    std::string name_;
    int fd_ = -1;
    int error_ = 0;
};
