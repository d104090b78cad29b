#pragma once

#include <string>

// The lock that keeps one running instance per profile: an advisory lock
// (flock) on a file, held for as long as this object holds it. The kernel
// drops it when the process ends, however it ends, so a lock file left by a
// crash, copied from a backup, or written on another computer sharing the
// home folder never counts: only a live process holding it does. The file's
// content is never read.
class InstanceLock {
public:
    explicit InstanceLock(std::string path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // `taken`: this process holds it now; `heldElsewhere`: a live process
    // holds it; `unavailable`: it cannot be had for another reason (a
    // read-only or full disk, no permission, no file locks there), which
    // error() names.
    enum class Outcome { taken, heldElsewhere, unavailable };
    Outcome tryTake();
    void release();
    bool held() const { return fd_ >= 0; }

    // The process that holds the lock, as the kernel lists it (0 when it
    // cannot tell): for telling the user which process to end.
    long holder() const;

    const std::string& path() const { return path_; }
    // The errno of the last `unavailable`.
    int error() const { return error_; }

private:
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
};
