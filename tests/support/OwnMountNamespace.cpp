#include "support/OwnMountNamespace.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Where the process stands after trying to enter its own namespaces.
struct Namespaces {
    bool ordinaryUser = false;  // in a user namespace, mounting with a raised CAP_SYS_ADMIN
    std::string refused;        // why an ordinary user cannot mount at all; empty when it can
};

Namespaces& namespaces()
{
    static Namespaces state;
    return state;
}

std::string reason(const char* what)
{
    return std::string(what) + " (" + std::strerror(errno) + ")";
}

bool writeFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return written;
}

int threadCount()
{
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

// Keeps only CAP_SYS_ADMIN, and that one only permitted (not effective) unless
// `raised`; nothing inheritable, so the programs the tests start have no
// capability at all.
bool keepOnlyMountRight(bool raised)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    data[0].permitted = 1u << CAP_SYS_ADMIN;
    data[0].effective = raised ? data[0].permitted : 0;
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Before main(): unshare() refuses a new user namespace to a process that
// already runs threads, and Qt starts some soon.
void enterOwnNamespaces()
{
    Namespaces& state = namespaces();
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        // Root mounts wherever it is; a namespace of its own only keeps a
        // crashed test's disk out of the machine's mount table.
        if (::unshare(CLONE_NEWNS) == 0) {
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
            return;
        }
        // Root without the right to mount, as in many containers: a user
        // namespace of its own may still give it one.
    }
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        if (uid == 0) {
            state.refused = reason("root here may not mount (a container without CAP_SYS_ADMIN?) and gets no user "
                                   "namespace of its own either");
            state.refused += "; give the container the right to mount or to make user namespaces";
            return;
        }
        state.refused = reason("this machine gives an ordinary user no user and mount namespace of its own");
        if (errno == EINVAL && threadCount() > 1)
            state.refused += ": the test program already ran threads";
        else
            state.refused += "; allow them (sysctl user.max_user_namespaces, kernel.unprivileged_userns_clone, "
                             "kernel.apparmor_restrict_unprivileged_userns) or run the tests as root";
        return;
    }
    // The same uid and gid inside as outside: files stay the user's own, and
    // the D-Bus and X servers outside see the same user.
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", std::to_string(uid) + ' ' + std::to_string(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", std::to_string(gid) + ' ' + std::to_string(gid) + " 1")) {
        state.refused = reason("cannot map the user's own uid and gid into its user namespace");
        return;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        state.refused = reason("cannot make the mounts of its own namespace private");
        return;
    }
    // Root keeps the rights it had.
    if (uid == 0)
        return;
    // All other rights the new namespace gave (reading any file of the user's
    // own regardless of its mode, among them) would hide the failures of an
    // ordinary user that the tests look for.
    if (!keepOnlyMountRight(false)) {
        state.refused = reason("cannot drop the rights its user namespace gave");
        return;
    }
    state.ordinaryUser = true;
}

[[maybe_unused]] const bool entered = (enterOwnNamespaces(), true);

}  // namespace

namespace OwnMountNamespace {

std::string refused()
{
    return namespaces().refused;
}

int withMountRight(const std::function<int()>& call)
{
    const bool raise = namespaces().ordinaryUser;
    if (raise && !keepOnlyMountRight(true))
        return -1;
    const int result = call();
    const int error = errno;
    if (raise)
        keepOnlyMountRight(false);
    errno = error;
    return result;
}

}  // namespace OwnMountNamespace
