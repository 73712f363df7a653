#pragma once

// Unix-domain sockets that stand in for a local peer in tests: /dev/log,
// systemd's notify socket, a stale or foreign socket file.
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/unix_socket.h"

namespace corvane::testing {

// A socket of `type` (SOCK_DGRAM, SOCK_SEQPACKET, SOCK_STREAM, with
// SOCK_NONBLOCK and the like) bound to `path` and not listening; -1 when it
// cannot be bound.
inline int BindUnix(const std::string& path, int type) {
    const auto address = platform::UnixAddressOf(path);
    if (!address) return -1;
    const int fd = ::socket(AF_UNIX, type, 0);
    if (fd >= 0 && ::bind(fd, address->get(), address->length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace corvane::testing
