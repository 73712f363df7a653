/*
 * Sends the state text as one datagram to the socket named in NOTIFY_SOCKET, on a socket opened
 * for that call only. Every failure returns quietly.
 */
#include "platform/service_notify.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/unix_socket.h"

namespace corvane::platform {

void NotifyServiceManager(std::string_view state) {
    const char* path = std::getenv("NOTIFY_SOCKET");
    // Only absolute paths and abstract names starting with '@' are used.
    if (!path || (*path != '/' && *path != '@')) return;
    auto address = UnixAddressOf(path);
    if (!address) return;
    if (*path == '@') {
        // An abstract name: a leading NUL and no trailing one.
        address->addr.sun_path[0] = '\0';
        // The length counts the leading byte and the name but no terminator; for "@x" it is the
        // offset of sun_path plus 2.
        address->length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + std::strlen(path));
    }
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    ::sendto(fd, state.data(), state.size(), MSG_NOSIGNAL, address->get(), address->length);
    ::close(fd);
}

}  // namespace corvane::platform
