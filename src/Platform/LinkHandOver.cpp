#include "Platform/LinkHandOver.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A socket that closes itself.
class Socket {
public:
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits for `events` on `fd` until `deadline`; false on a time-out or error.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, msLeft(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// Connects, trying again while the listener's queue is full (a busy instance
// takes connections late) until `deadline`.
bool connectTo(int fd, const sockaddr_un& address, Clock::time_point deadline)
{
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EINPROGRESS) {
            if (!waitFor(fd, POLLOUT, deadline))
                return false;
            int error = 0;
            socklen_t length = sizeof error;
            return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        if (errno != EAGAIN || msLeft(deadline) == 0)
            return false;  // nobody listens (refused, no such socket) or the queue stayed full
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Whether a message reached the listener whole, and its answer came back.
enum class Exchange { answered, unanswered, closed };

bool sendAll(int fd, const std::string& bytes, Clock::time_point deadline)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // Never SIGPIPE: a listener that went away is a failed hand-over.
        const ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += size_t(count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

// The answer's first line; `unanswered` when none came whole before
// `deadline`, `closed` when the listener closed the connection first.
Exchange readLine(int fd, std::string* line, Clock::time_point deadline)
{
    std::string received;
    char buffer[64];
    while (received.find('\n') == std::string::npos) {
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count > 0) {
            received.append(buffer, size_t(count));
            if (received.size() > 256)
                return Exchange::unanswered;  // no answer of ours is this long
            continue;
        }
        if (count == 0 || (count < 0 && errno == ECONNRESET))
            return received.empty() ? Exchange::closed : Exchange::unanswered;
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(fd, POLLIN, deadline))
            return Exchange::unanswered;
    }
    *line = received.substr(0, received.find('\n'));
    while (!line->empty() && (line->back() == '\r' || line->back() == ' '))
        line->pop_back();
    return Exchange::answered;
}

}  // namespace

bool LinkHandOver::isSendable(const std::string& message)
{
    return message.find_first_of("\r\n") == std::string::npos && long(message.size()) + 1 <= maximumMessageLength;
}

LinkHandOver::Result LinkHandOver::handOver(const std::string& socketPath, const std::string& message,
                                            int connectTimeoutMs, int acknowledgementTimeoutMs)
{
    if (!isSendable(message))
        return Result::refused;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path || ::access(socketPath.c_str(), F_OK) != 0)
        return Result::noListener;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    const Socket socket;
    if (socket.fd() < 0 || !connectTo(socket.fd(), address, Clock::now() + std::chrono::milliseconds(connectTimeoutMs)))
        return Result::noListener;
    // Wait for the answer so the link is in the running instance's hands
    // before this process exits.
    const auto deadline = Clock::now() + std::chrono::milliseconds(acknowledgementTimeoutMs);
    // The instance answers before it acts on a link: one that closed the
    // connection without a word (it was ending, and reset the connections
    // it had not taken) never acted on it, and the start may go on.
    if (!sendAll(socket.fd(), message + '\n', deadline))
        return errno == EPIPE || errno == ECONNRESET ? Result::noListener : Result::failed;
    std::string answer;
    switch (readLine(socket.fd(), &answer, deadline)) {
    case Exchange::closed:
        return Result::noListener;
    case Exchange::unanswered:
        return Result::failed;
    case Exchange::answered:
        break;
    }
    if (answer == "ok")
        return Result::delivered;
    return answer == "refused" ? Result::refused : Result::failed;
}

std::string LinkHandOver::undeliveredText(const std::string& link, Undelivered why)
{
    // At most 200 bytes of the link, never cut inside a character.
    size_t shownLength = std::min<size_t>(link.size(), 200);
    while (shownLength > 0 && shownLength < link.size() && (static_cast<unsigned char>(link[shownLength]) & 0xC0) == 0x80)
        --shownLength;
    const std::string shown = link.empty() ? "(no link)" : link.substr(0, shownLength);
    switch (why) {
    case Undelivered::busy:
        return "Pelloquin is running but did not confirm " + shown + " in time; it may still act on it. If it does not, "
               "start Pelloquin again in a moment; if this comes again, end the running Pelloquin and start it again.";
    case Undelivered::refused:
        return "Pelloquin refused " + shown + ": a link is one line of at most " + std::to_string(maximumMessageLength - 1)
            + " bytes.";
    case Undelivered::unreachable:
        break;
    }
    return "Pelloquin could not reach its running instance or become one.";
}

std::string LinkHandOver::recordedSocket(const std::string& recordPath)
{
    const int fd = ::open(recordPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat status {};
    char text[4096];
    ssize_t length = -1;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::getuid()
        && status.st_size < off_t(sizeof text))
        length = ::read(fd, text, sizeof text);
    ::close(fd);
    if (length <= 1 || text[length - 1] != '\n')
        return {};  // none, or cut short while it was written
    std::string path(text, size_t(length - 1));
    if (path.find('\n') != std::string::npos || path.front() != '/')
        return {};
    return path;
}
