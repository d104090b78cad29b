// A confinement that refuses sockets in the abstract namespace (as some
// sandboxes' system-call filters do), for journeys that start the real
// program: loaded into it with LD_PRELOAD, this library fails every bind(2)
// of an abstract local name with EPERM. Everything else binds as usual; the
// program itself knows nothing of it.
#include <cerrno>
#include <cstddef>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>

extern "C" int bind(int fd, const sockaddr* address, socklen_t length)
{
    const auto* local = reinterpret_cast<const sockaddr_un*>(address);
    if (address && address->sa_family == AF_UNIX && length > socklen_t(offsetof(sockaddr_un, sun_path))
        && local->sun_path[0] == '\0') {
        errno = EPERM;
        return -1;
    }
    using Bind = int (*)(int, const sockaddr*, socklen_t);
    static const auto realBind = reinterpret_cast<Bind>(dlsym(RTLD_NEXT, "bind"));
    return realBind(fd, address, length);
}
