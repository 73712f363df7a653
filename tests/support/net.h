#pragma once

// Loopback ports, senders and receivers for tests and benchmarks that talk
// to the real program over UDP and TCP.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::testing {

// Binds `fd` to 127.0.0.1 at a port of the system's choosing; that port, or
// 0 when the socket could not be bound.
inline int BindLoopback(int fd) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 0;
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

// A UDP port nobody holds on 127.0.0.1 right now (bound to port 0, then released).
inline int FreeUdpPort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int port = BindLoopback(fd);
    ::close(fd);
    return port;
}

// A TCP port nobody holds on any IPv4 or IPv6 address right now.
inline int FreeTcpPort() {
    for (;;) {
        int fd = ::socket(AF_INET6, SOCK_STREAM, 0);
        int off = 0;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        sockaddr_in6 addr{};
        addr.sin6_family = AF_INET6;
        addr.sin6_addr = in6addr_any;
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        const int port = ntohs(addr.sin6_port);
        if (port != 0) return port;
    }
}

// True while some socket holds the UDP port on every IPv4 address.
inline bool UdpPortTaken(int port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool taken = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0;
    ::close(fd);
    return taken;
}

// A TCP socket listening on 127.0.0.1 at a port of the system's choosing,
// or -1; `port` tells which. The caller accepts on it and closes it.
inline int ListenOnLoopback(int backlog, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    port = BindLoopback(fd);
    if (port == 0 || ::listen(fd, backlog) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// A port held the way another program would hold it: a socket of `type`
// bound to `port` on every address of `family` (AF_INET6 `::` takes IPv4 too
// where the system allows it); a stream socket also listens.
class PortHolder {
public:
    PortHolder(int type, int family, int port) : fd_(::socket(family, type, 0)) {
        sockaddr_storage at{};
        socklen_t length = 0;
        if (family == AF_INET6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&at);
            a->sin6_family = AF_INET6;
            a->sin6_port = htons(static_cast<uint16_t>(port));
            length = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&at);
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_ANY);
            a->sin_port = htons(static_cast<uint16_t>(port));
            length = sizeof *a;
        }
        held_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&at), length) == 0;
        if (held_ && type == SOCK_STREAM) ::listen(fd_, 1);
    }
    ~PortHolder() {
        if (fd_ >= 0) ::close(fd_);
    }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

    bool held() const { return held_; }
    // Lets the port go before the holder ends.
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        held_ = false;
    }

private:
    int fd_;
    bool held_ = false;
};

// Sends datagrams from one socket to 127.0.0.1:port, from `source` (an
// address of 127.0.0.0/8, all of which is local) when one is given.
class UdpSender {
public:
    explicit UdpSender(int port, const std::string& source = "")
        : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {
        to_.sin_family = AF_INET;
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to_.sin_port = htons(static_cast<uint16_t>(port));
        int size = 8 << 20;
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        if (!source.empty()) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
                ::close(fd_);
                fd_ = -1;
            }
        }
    }
    ~UdpSender() {
        if (fd_ >= 0) ::close(fd_);
    }
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;

    // False when the datagram did not go out whole (or the source could not
    // be bound).
    bool Send(std::string_view bytes) {
        return fd_ >= 0 &&
               ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to_),
                        sizeof to_) == static_cast<ssize_t>(bytes.size());
    }
    // Sends texts[0, n) as one datagram each, in as few sendmmsg calls as the
    // kernel allows; returns how many it took.
    size_t SendBatch(const std::vector<std::string>& texts, size_t n) {
        iov_.resize(n);
        msgs_.resize(n);
        for (size_t i = 0; i < n; ++i) {
            iov_[i] = {const_cast<char*>(texts[i].data()), texts[i].size()};
            msgs_[i] = {};
            msgs_[i].msg_hdr.msg_name = &to_;
            msgs_[i].msg_hdr.msg_namelen = sizeof to_;
            msgs_[i].msg_hdr.msg_iov = &iov_[i];
            msgs_[i].msg_hdr.msg_iovlen = 1;
        }
        size_t done = 0;
        while (fd_ >= 0 && done < n) {
            const int k = ::sendmmsg(fd_, msgs_.data() + done, static_cast<unsigned>(n - done), 0);
            if (k < 0) {
                if (errno == EINTR || errno == ENOBUFS || errno == EAGAIN) continue;
                break;
            }
            done += static_cast<size_t>(k);
        }
        return done;
    }

private:
    int fd_;
    sockaddr_in to_{};
    std::vector<iovec> iov_;
    std::vector<mmsghdr> msgs_;
};

inline bool SendDatagram(int port, std::string_view bytes) {
    return UdpSender(port).Send(bytes);
}

// A UDP socket on 127.0.0.1 with a port of the system's choosing, for a test
// that checks what the program sends.
class UdpReceiver {
public:
    UdpReceiver() : fd_(::socket(AF_INET, SOCK_DGRAM, 0)), port_(BindLoopback(fd_)) {}
    ~UdpReceiver() {
        if (fd_ >= 0) ::close(fd_);
    }
    UdpReceiver(const UdpReceiver&) = delete;
    UdpReceiver& operator=(const UdpReceiver&) = delete;

    int port() const { return port_; }  // 0 when the socket could not be bound
    // The next datagram, or nullopt when none came within `wait`.
    std::optional<std::string> Receive(std::chrono::seconds wait = std::chrono::seconds(5)) {
        timeval tv{static_cast<time_t>(wait.count()), 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buf[65536];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return std::nullopt;
        return std::string(buf, static_cast<size_t>(n));
    }

private:
    int fd_;
    int port_;
};

// A blocking connection to address:port (IPv4 or IPv6 text); -1 when refused.
inline int ConnectTcp(const std::string& address, int port) {
    sockaddr_storage to{};
    socklen_t length = 0;
    int family = AF_INET;
    if (address.find(':') != std::string::npos) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&to);
        a->sin6_family = family = AF_INET6;
        a->sin6_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET6, address.c_str(), &a->sin6_addr);
        length = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&to);
        a->sin_family = AF_INET;
        a->sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, address.c_str(), &a->sin_addr);
        length = sizeof *a;
    }
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True while something accepts TCP connections on 127.0.0.1:port.
inline bool TcpListening(int port) {
    const int fd = ConnectTcp("127.0.0.1", port);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

inline bool SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// True once the peer has closed the connection (reads until end or `limit`).
inline bool PeerCloses(int fd, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    timeval tv{static_cast<time_t>(limit.count() / 1000),
               static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n == 0) return true;
        if (n < 0) return errno == ECONNRESET;
    }
}

}  // namespace corvane::testing
