#pragma once

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <optional>
#include <string>

namespace corvane::platform {

// The address of a Unix-domain socket file and the length to pass with it.
struct UnixAddress {
    sockaddr_un addr{};
    socklen_t length = 0;

    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr); }
};

// Nothing when the path does not fit into sun_path.
std::optional<UnixAddress> UnixAddressOf(const std::string& path);

// A socket of `type` (SOCK_SEQPACKET, SOCK_DGRAM, with SOCK_NONBLOCK and the
// like; SOCK_CLOEXEC is always added) connected to `path`. -1 with errno
// (ENAMETOOLONG for a path that does not fit).
int ConnectUnix(const std::string& path, int type);

// A non-blocking socket of `type` bound to `path` with `mode` whatever the
// umask, listening with `backlog`. -1 with errno.
// The caller removes a stale file under the name first.
int ListenUnix(const std::string& path, int type, mode_t mode, int backlog);

}  // namespace corvane::platform
