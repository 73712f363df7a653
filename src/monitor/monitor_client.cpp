#include "monitor/monitor_client.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/paths.h"
#include "platform/unix_socket.h"

namespace corvane {

std::string MonitorSocketPath(const std::string& dataFolder) {
    return platform::JoinPath(dataFolder, "monitor.sock");
}

MonitorClient::MonitorClient(std::string socketPath) : path_(std::move(socketPath)) {}

MonitorClient::~MonitorClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool MonitorClient::Connect() {
    // A missing listener is retried at most every 250 ms, so a burst of
    // events does not cost a connect() each.
    const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    if (now - lastAttempt_ < 250) return false;
    lastAttempt_ = now;
    const int fd = platform::ConnectUnix(path_, SOCK_SEQPACKET | SOCK_NONBLOCK);
    if (fd < 0) return false;
    fd_ = fd;
    return true;
}

void MonitorClient::Send(std::string_view message) {
    if (fd_ < 0 && !Connect()) return;
    ssize_t n = ::send(fd_, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        // The window went away; reconnect on a later message.
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace corvane
