#pragma once

// UDP and process helpers for tests that drive the real program.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

extern char** environ;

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
    std::vector<std::string> env = overrides;
    for (char** e = environ; *e; ++e) {
        const std::string_view v = *e;
        bool keep = true;
        for (const auto& o : overrides) {
            const std::string_view name = std::string_view(o).substr(0, o.find('=') + 1);
            if (v.starts_with(name)) keep = false;
        }
        for (const auto& prefix : dropPrefixes) {
            if (v.starts_with(prefix)) keep = false;
        }
        if (keep) env.emplace_back(v);
    }
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = CORVANE_BINARY, arg = "/service";
    char* argv[] = {program.data(), arg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

}  // namespace corvane::testing
