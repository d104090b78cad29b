/*
 * Plays either end of a talk over an abstract local socket, each in a forked process that can run
 * as another account. The constructor's child holds the name, reports over one pipe that it is set
 * up and copies what clients send into a second, which received() reads. sendAs() forks a client
 * instead and rebuilds what it met from the bytes it reports. The children leave by _exit() or are
 * killed, so the test program's own clean-up does not run twice.
 */
#include "support/HandOverStandIn.h"

#include <QFile>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The first byte of sun_path stays NUL, which marks the name as abstract. The length must count
// only the bytes used, since further NULs would belong to the name: "abc" gives 2 + 1 + 3 = 6.
socklen_t abstractAddress(const std::string& name, sockaddr_un* address)
{
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    const size_t length = std::min(name.size(), sizeof address->sun_path - 1);
    std::memcpy(address->sun_path + 1, name.data(), length);
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// In a forked child, which has one thread: system calls only from here on.
bool becomeAccount(uid_t account)
{
    // Needs no privileges when the account is already the right one, so such tests run without
    // root.
    if (account == ::getuid())
        return true;
    // The groups go first: once the user id is given up, the process may no longer change them.
    // Setting real, effective and saved ids leaves no way back.
    return ::setgroups(0, nullptr) == 0 && ::setresgid(account, account, account) == 0
        && ::setresuid(account, account, account) == 0;
}

// The child waits for its parent's answer this long at most.
constexpr int waitMs = 2000;

// Also true when the other end hung up, so that the read that follows sees the end. A timeout and
// a failed poll both give false.
bool readable(int fd, int ms)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, ms) > 0;
}

pid_t reap(pid_t pid)
{
    ::kill(pid, SIGKILL);
    // Waiting leaves no zombie, and once it returns the child's socket and lock are released, so
    // the name can be taken again.
    return ::waitpid(pid, nullptr, 0);
}

}  // namespace

HandOverStandIn::HandOverStandIn(const Part& part)
{
    // The name and address are made ready before the fork, because the child keeps to system
    // calls.
    const QByteArray profile = QFile::encodeName(part.profile);
    sockaddr_un address;
    const socklen_t length = abstractAddress(part.name, &address);
    int ready[2], received[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(received, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(ready[0]);
        ::close(received[0]);
        // The account comes first, so that the folder is opened and the name bound with that
        // account's rights.
        if (!becomeAccount(part.account))
            ::_exit(2);
        if (!profile.isEmpty()) {
            // The lock lasts as long as this descriptor, which is left open until the process
            // ends. LOCK_NB makes a lock held elsewhere fail at once instead of blocking.
            const int folder = ::open(profile.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder < 0 || ::flock(folder, LOCK_EX | LOCK_NB) != 0)
                ::_exit(3);
        }
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), length) != 0
            || (part.listens && ::listen(listener, 8) != 0))
            ::_exit(4);
        (void)!::write(ready[1], "r", 1);
        for (;;) {
            // Without listening there is nothing to accept, so the process only sleeps and keeps
            // the name bound until it is killed.
            const int connection = part.listens ? ::accept(listener, nullptr, nullptr) : -1;
            if (connection < 0) {
                ::pause();
                continue;
            }
            char buffer[4096];
            bool line = false;
            // Serves one client at a time until a newline came, the client closed or it was silent
            // for waitMs. Only a whole line earns the answer.
            while (!line && readable(connection, waitMs)) {
                const ssize_t count = ::read(connection, buffer, sizeof buffer);
                if (count <= 0)
                    break;
                (void)!::write(received[1], buffer, size_t(count));
                line = std::memchr(buffer, '\n', size_t(count)) != nullptr;
            }
            if (line && !part.answer.isEmpty())
                (void)!::send(connection, part.answer.constData(), size_t(part.answer.size()), MSG_NOSIGNAL);
            ::close(connection);
        }
    }
    ::close(ready[1]);
    ::close(received[1]);
    received_ = received[0];
    char byte = 0;
    // A child that failed has closed its end of the pipe, so the read gives 0 and ready_ is false
    // without the full five seconds passing. This works only because the parent closed its own
    // write end above.
    ready_ = pid_ > 0 && readable(ready[0], 5000) && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
}

HandOverStandIn::~HandOverStandIn()
{
    // The test matters: kill() with -1 would signal every process the caller may reach.
    if (pid_ > 0)
        reap(pid_);
    if (received_ >= 0)
        ::close(received_);
}

QByteArray HandOverStandIn::received() const
{
    QByteArray all;
    char buffer[4096];
    ssize_t count;
    // The pipe does not block, so this ends once it is empty. Reading takes the bytes out: a later
    // call gives only what came since.
    while ((count = ::read(received_, buffer, sizeof buffer)) > 0)
        all.append(buffer, int(count));
    return all;
}

HandOverStandIn::Sent HandOverStandIn::sendAs(uid_t account, const std::string& name, const QByteArray& message)
{
    sockaddr_un address;
    const socklen_t length = abstractAddress(name, &address);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Says 'c' once connected, then what came back, then 'x' where the
        // other end closed the connection.
        ::close(report[0]);
        if (!becomeAccount(account))
            ::_exit(1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0)
            ::_exit(1);
        (void)!::write(report[1], "c", 1);
        (void)!::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL);
        char buffer[256];
        for (;;) {
            // Silence ends the child without an 'x', which is how the parent tells it from a
            // closed connection.
            if (!readable(fd, waitMs))
                ::_exit(0);
            const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
            if (count <= 0) {
                (void)!::write(report[1], "x", 1);
                ::_exit(0);
            }
            (void)!::write(report[1], buffer, size_t(count));
        }
    }
    ::close(report[1]);
    QByteArray said;
    char buffer[256];
    ssize_t count;
    // Waits longer than the child does for its peer, so the child's timeout decides. The loop ends
    // when the child exits and the pipe closes.
    while (readable(report[0], 3 * waitMs) && (count = ::read(report[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, int(count));
    ::close(report[0]);
    if (pid > 0)
        reap(pid);
    Sent sent;
    sent.connected = said.startsWith('c');
    sent.closed = sent.connected && said.endsWith('x');
    // Strips the marks: "cOK" and a newline, then 'x', is 5 bytes, so mid(1, 3) leaves "OK" and
    // the newline. A refused connection reports nothing and gives an empty answer.
    sent.answer = sent.connected ? said.mid(1, said.size() - 1 - int(sent.closed)) : QByteArray();
    return sent;
}
