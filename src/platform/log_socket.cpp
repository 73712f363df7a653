#include "platform/log_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace corvane::platform {

std::string SystemLogSocketPath() {
    const char* env = std::getenv("CORVANE_EVENTLOG_SOCKET");
    if (env && *env) return env;
    return "/dev/log";
}

bool SendToSystemLog(const std::string& entry, std::string* error) {
    const std::string path = SystemLogSocketPath();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        if (error) *error = "socket path too long: " + path;
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const auto* sa = reinterpret_cast<const sockaddr*>(&addr);

    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    // A stalled log daemon must not hold the worker for good.
    timeval timeout{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    ssize_t sent = sendto(fd, entry.data(), entry.size(), MSG_NOSIGNAL, sa, sizeof addr);
    int err = errno;
    close(fd);
    if (sent >= 0) return true;
    if (err != EPROTOTYPE) {
        if (error) *error = path + ": " + std::strerror(err);
        return false;
    }

    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, sa, sizeof addr) != 0) {
        err = errno;
        if (fd >= 0) close(fd);
        if (error) *error = path + ": " + std::strerror(err);
        return false;
    }
    std::string framed = entry;
    framed.push_back('\0');
    size_t done = 0;
    while (done < framed.size()) {
        ssize_t n = send(fd, framed.data() + done, framed.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    err = errno;
    close(fd);
    if (done == framed.size()) return true;
    if (error) *error = path + ": " + std::strerror(err);
    return false;
}

}  // namespace corvane::platform
