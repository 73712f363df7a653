/*
 * Delivers one entry to the local system-log socket, first as a datagram. If the socket turns out
 * to be a stream socket, it sends the entry NUL-terminated over a connection instead. An
 * environment variable can point it at another socket path.
 */
#include "platform/log_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/unix_socket.h"

namespace corvane::platform {

std::string SystemLogSocketPath() {
    const char* env = std::getenv("CORVANE_EVENTLOG_SOCKET");
    if (env && *env) return env;
    return "/dev/log";
}

Result<void> SendToSystemLog(const std::string& entry) {
    const std::string path = SystemLogSocketPath();
    const auto address = UnixAddressOf(path);
    if (!address) {
        return Fail("socket path too long: " + path);
    }

    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return Fail(std::strerror(errno));
    }
    // A stalled log daemon must not hold the worker for good.
    timeval timeout{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    ssize_t sent =
        sendto(fd, entry.data(), entry.size(), MSG_NOSIGNAL, address->get(), address->length);
    int err = errno;
    close(fd);
    if (sent >= 0) return {};
    // EPROTOTYPE is what sendto gives when the socket at the path is a stream socket; any other
    // error is final.
    if (err != EPROTOTYPE) {
        return Fail(path + ": " + std::strerror(err));
    }

    fd = ConnectUnix(path, SOCK_STREAM);
    if (fd < 0) {
        return Fail(path + ": " + std::strerror(errno));
    }
    std::string framed = entry;
    // The trailing NUL marks where this entry ends on the stream.
    framed.push_back('\0');
    size_t done = 0;
    while (done < framed.size()) {
        ssize_t n = send(fd, framed.data() + done, framed.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // A send of 0, or an error other than EINTR, stops the loop; done then falls short and the
        // last send's errno is reported.
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    err = errno;
    close(fd);
    if (done == framed.size()) return {};
    return Fail(path + ": " + std::strerror(err));
}

}  // namespace corvane::platform
