#include "engine/listen_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "config/ip_address.h"

namespace corvane {

namespace {

struct Endpoint {
    IpAddress::SocketAddress address;
    bool dualStack = false;
};

bool MakeEndpoint(const ListenSpec& spec, bool v6, Endpoint& out) {
    // Read as the settings check reads it, so an address it takes opens.
    // Only "::" and IPv4 texts reach the IPv4 form ("::" where IPv6 is missing).
    const std::optional<IpAddress> address = IpAddress::ParseLenient(spec.address);
    if (!address) return false;
    out.address = address->ToSockaddr(v6 ? IpAddress::Family::V6 : IpAddress::Family::V4,
                                      static_cast<uint16_t>(spec.port));
    out.dualStack = v6 && (address->IsV4() || *address == IpAddress());
    return true;
}

std::string BindFailure(const ListenSpec& spec, int err) {
    std::string why =
        "cannot bind " + std::string(IsStreamProtocol(spec.protocol) ? "TCP" : "UDP") + " port " +
        std::to_string(spec.port) + " (" + DescribeListener(spec) + "): " + std::strerror(err);
    if (err == EADDRINUSE) {
        why += " (another syslog receiver, or another Corvane engine, holds the port)";
    } else if (err == EACCES) {
        why += " (ports below 1024 need root or cap_net_bind_service)";
    } else if (err == EADDRNOTAVAIL) {
        why += " (no network interface of this computer has that address)";
    }
    return why;
}

void SetUdpOptions(int fd) {
    // SO_RCVBUFFORCE passes net.core.rmem_max but needs CAP_NET_ADMIN;
    // otherwise the plain request is capped at that limit.
    int size = kWantedReceiveBuffer;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on);
}

}  // namespace

Result<int> OpenListenSocket(const ListenSpec& spec) {
    auto fail = [](const std::string& what, int fd) -> Result<int> {
        if (fd >= 0) ::close(fd);
        return Fail(what);
    };
    const bool stream = IsStreamProtocol(spec.protocol);
    const int type = (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC;
    bool v6 = spec.address.find(':') != std::string::npos;
    int fd = ::socket(v6 ? AF_INET6 : AF_INET, type, 0);
    if (fd < 0 && v6 && errno == EAFNOSUPPORT && spec.address == "::") {
        v6 = false;  // a system without IPv6 still takes IPv4 on "::"
        fd = ::socket(AF_INET, type, 0);
    }
    if (fd < 0) {
        return fail(
            "cannot create the socket of " + DescribeListener(spec) + ": " + std::strerror(errno),
            -1);
    }
    Endpoint endpoint;
    if (!MakeEndpoint(spec, v6, endpoint)) {
        return fail("\"" + spec.address + "\" is no IPv4 or IPv6 address", fd);
    }
    int on = 1, off = 0;
    if (v6) {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, endpoint.dualStack ? &off : &on, sizeof on);
    }
    if (stream) {
        // Lets a restarted engine bind at once while old connections linger
        // in TIME_WAIT; on Linux it never lets two listeners share a TCP port.
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    } else {
        SetUdpOptions(fd);
    }
    if (::bind(fd, endpoint.address.get(), endpoint.address.length) != 0) {
        return fail(BindFailure(spec, errno), fd);
    }
    if (stream && ::listen(fd, SOMAXCONN) != 0) {
        return fail("cannot listen on " + DescribeListener(spec) + ": " + std::strerror(errno), fd);
    }
    return fd;
}

int ReceiveBufferSize(int fd) {
    int size = 0;
    socklen_t len = sizeof size;
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &len) != 0) return 0;
    return size;
}

}  // namespace corvane
