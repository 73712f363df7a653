/*
 * Builds sockaddr_un addresses from paths and wraps socket creation for connecting and for
 * listening. Both give -1 with errno from the failing call, saved before close and restored after
 * it, since close may change errno.
 */
#include "platform/unix_socket.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace corvane::platform {

std::optional<UnixAddress> UnixAddressOf(const std::string& path) {
    UnixAddress address;
    address.addr.sun_family = AF_UNIX;
    // The path needs room for its terminating null, so a path of sizeof sun_path - 1 characters
    // fits and one more does not. The length passed is the whole structure, not the path's length.
    if (path.size() >= sizeof address.addr.sun_path) return std::nullopt;
    std::memcpy(address.addr.sun_path, path.c_str(), path.size() + 1);
    address.length = static_cast<socklen_t>(sizeof address.addr);
    return address;
}

int ConnectUnix(const std::string& path, int type) {
    const auto address = UnixAddressOf(path);
    if (!address) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, address->get(), address->length) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

int ListenUnix(const std::string& path, int type, mode_t mode, int backlog) {
    const auto address = UnixAddressOf(path);
    if (!address) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // SOCK_NONBLOCK makes accept return EAGAIN instead of waiting when no client is queued. bind
    // fails with EADDRINUSE while a file exists at the path.
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    // The mode is set on the socket before bind, which applies no more than
    // the umask to the file it makes.
    if (::fchmod(fd, mode) != 0 || ::bind(fd, address->get(), address->length) != 0 ||
        ::listen(fd, backlog) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

}  // namespace corvane::platform
