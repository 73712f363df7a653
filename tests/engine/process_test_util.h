#pragma once

// UDP and process helpers for tests that drive the real program.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/process.h"

namespace corvane::testing {

// A UDP port nobody holds right now (bound to port 0, then released).
inline int FreeUdpPort() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Sends each datagram from one socket to 127.0.0.1:port.
class UdpSender {
public:
    explicit UdpSender(int port) : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        to_.sin_family = AF_INET;
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to_.sin_port = htons(static_cast<uint16_t>(port));
        int size = 8 << 20;
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    }
    ~UdpSender() { ::close(fd_); }
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;
    bool Send(std::string_view bytes) {
        return ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to_),
                        sizeof to_) == static_cast<ssize_t>(bytes.size());
    }

private:
    int fd_;
    sockaddr_in to_{};
};

inline bool SendDatagram(int port, std::string_view bytes) {
    return UdpSender(port).Send(bytes);
}

// Starts build/corvane /service with stderr in a file. `overrides` ("NAME=value")
// replace the inherited variables of the same name; every variable whose name
// starts with one of `dropPrefixes` is not inherited. Returns the pid, -1 on failure.
inline pid_t SpawnService(const std::vector<std::string>& overrides, const std::string& stderrPath,
                          const std::vector<std::string>& dropPrefixes = {}) {
    return SpawnProcess({.argv = {CORVANE_BINARY, "/service"},
                         .env = overrides,
                         .dropEnvPrefixes = dropPrefixes,
                         .stderrPath = stderrPath});
}

}  // namespace corvane::testing
