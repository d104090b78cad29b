#include "Platform/LinkHandOver.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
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

// The address of the abstract socket `name`; its length goes with it, since
// an abstract name is not ended by a NUL.
socklen_t abstractAddress(const std::string& name, sockaddr_un* address)
{
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    const size_t length = std::min(name.size(), sizeof address->sun_path - 1);
    std::memcpy(address->sun_path + 1, name.data(), length);
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
}

// FNV-1a, 64 bits, from `seed`.
std::uint64_t fnv1a(const std::string& text, std::uint64_t seed)
{
    std::uint64_t hash = seed;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// `path` without empty or "." parts, ".." taken back, and no slash at its
// end: two spellings of one folder give one name.
std::string cleanPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string clean;
    for (const std::string& part : parts)
        clean += '/' + part;
    return clean.empty() ? std::string("/") : clean;
}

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
bool connectTo(int fd, const sockaddr_un& address, socklen_t length, Clock::time_point deadline)
{
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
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

std::string LinkHandOver::canonicalPath(const std::string& path)
{
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        char here[PATH_MAX];
        if (::getcwd(here, sizeof here))
            absolute = std::string(here) + '/' + path;
    }
    // The longest part that exists, as the kernel resolves it; the rest
    // cannot hold a link yet.
    std::string existing = absolute, rest;
    for (;;) {
        if (char* resolved = ::realpath(existing.c_str(), nullptr)) {
            const std::string found(resolved);
            std::free(resolved);
            return cleanPath(found + '/' + rest);
        }
        if (errno != ENOENT)
            break;
        const size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos || existing == "/")
            break;
        rest = existing.substr(slash + 1) + (rest.empty() ? std::string() : '/' + rest);
        existing = slash == 0 ? std::string("/") : existing.substr(0, slash);
    }
    return cleanPath(absolute);
}

std::string LinkHandOver::instanceName(const std::string& dataFolder, const std::string& name)
{
    const std::string profile = name + '\0' + canonicalPath(dataFolder);
    std::string reversed(profile.rbegin(), profile.rend());
    char text[96];
    std::snprintf(text, sizeof text, "%s-%016llx%016llx", name.c_str(),
                  static_cast<unsigned long long>(fnv1a(profile, 0xcbf29ce484222325ULL)),
                  static_cast<unsigned long long>(fnv1a(reversed, 0x84222325cbf29ce4ULL)));
    return text;
}

std::string LinkHandOver::dataFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/')
        return std::string(data) + "/Pelloquin";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0')
        return std::string(home) + "/.local/share/Pelloquin";
    return {};
}

namespace {

// The inode of the socket bound to the abstract `name`, from the kernel's
// table ("0000: 00000002 00000000 00010000 0001 01 131090 @name"): the one
// not connected (state 01), listening when its flags hold __SO_ACCEPTCON.
// The connections it accepted carry its name too, connected.
unsigned long boundSocket(const std::string& name, bool* listening)
{
    std::FILE* sockets = std::fopen("/proc/net/unix", "re");
    if (!sockets)
        return 0;
    const std::string wanted = '@' + name;
    unsigned long found = 0;
    char line[512];
    while (!found && std::fgets(line, sizeof line, sockets)) {
        unsigned long flags = 0, state = 0, inode = 0;
        char path[256] = {};
        if (std::sscanf(line, "%*s %*x %*x %lx %*x %lx %lu %255s", &flags, &state, &inode, path) == 4 && state == 1
            && wanted == path) {
            found = inode;
            *listening = (flags & 0x10000) != 0;
        }
    }
    std::fclose(sockets);
    return found;
}

// The process with a descriptor of socket `inode` open, other than this
// one; 0 when none this process may look into has.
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

LinkHandOver::Listener peerOf(int fd)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return {};
    return {long(credentials.pid), long(credentials.uid)};
}

}  // namespace

LinkHandOver::Listener LinkHandOver::listenerOf(const std::string& name)
{
    sockaddr_un address;
    const socklen_t length = abstractAddress(name, &address);
    const Socket socket;
    if (socket.fd() < 0 || !connectTo(socket.fd(), address, length, Clock::now() + std::chrono::milliseconds(500)))
        return {};
    return peerOf(socket.fd());
}

long LinkHandOver::userOf(long pid)
{
    struct stat status {};
    const std::string folder = "/proc/" + std::to_string(pid);
    return pid > 0 && ::stat(folder.c_str(), &status) == 0 ? long(status.st_uid) : -1;
}

LinkHandOver::Binding LinkHandOver::bindingOf(const std::string& name)
{
    Binding binding;
    const unsigned long inode = boundSocket(name, &binding.listening);
    binding.bound = inode != 0;
    if (binding.bound) {
        binding.pid = processHolding(inode);
        binding.uid = userOf(binding.pid);
    }
    return binding;
}

LinkHandOver::Result LinkHandOver::handOver(const std::string& name, const std::string& message, int connectTimeoutMs,
                                            int acknowledgementTimeoutMs, Listener* listener)
{
    if (!isSendable(message))
        return Result::refused;
    sockaddr_un address;
    const socklen_t length = abstractAddress(name, &address);

    const Socket socket;
    if (socket.fd() < 0 || !connectTo(socket.fd(), address, length, Clock::now() + std::chrono::milliseconds(connectTimeoutMs)))
        return Result::noListener;
    // Anyone may bind a name in the abstract namespace: the link (which may
    // carry a token) goes only to a process of this user.
    const Listener peer = peerOf(socket.fd());
    if (listener)
        *listener = peer;
    if (peer.uid != long(::getuid()))
        return Result::otherUser;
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

std::string LinkHandOver::shownLink(const std::string& link)
{
    size_t shownLength = std::min<size_t>(link.size(), 200);
    while (shownLength > 0 && shownLength < link.size() && (static_cast<unsigned char>(link[shownLength]) & 0xC0) == 0x80)
        --shownLength;
    return link.empty() ? "(no link)" : link.substr(0, shownLength);
}

std::string LinkHandOver::undeliveredText(const std::string& link, Undelivered why)
{
    const std::string shown = shownLink(link);
    switch (why) {
    case Undelivered::busy:
        return "Pelloquin is running but did not confirm " + shown + " in time; it may still act on it. If it does not, "
               "start Pelloquin again in a moment; if this comes again, end the running Pelloquin and start it again.";
    case Undelivered::refused:
        return "Pelloquin refused " + shown + ": a link is one line of at most " + std::to_string(maximumMessageLength - 1)
            + " bytes.";
    case Undelivered::unanswered:
        return "Pelloquin already runs on this profile but takes no link from this start. Start Pelloquin again in a "
               "moment; if this message comes again, end the other Pelloquin and start it again.";
    case Undelivered::otherAccount:
        return "Pelloquin already runs on this profile as another account; this start handed it nothing.";
    case Undelivered::otherUser:
        break;
    }
    return "Pelloquin already runs on this profile, but a process of another user holds the name it takes links on: "
           "this start handed nothing over.";
}
