/*
 * Sets up the UDP intake socket and reads back the receive buffer it got. OpenSyslogSocket creates
 * a non-blocking datagram socket, asks for a large receive buffer, turns on receive time stamps
 * and binds to the port. Each failure goes through the fail helper, which closes the descriptor
 * and returns -1 with a reason. ReceiveBufferSize reports what the kernel granted, which can
 * differ from what was asked for.
 */
#include "engine/syslog_socket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace corvane {

int OpenSyslogSocket(int port, std::string* error) {
    // The fail helper closes only a valid descriptor, so it also serves the socket() failure,
    // where fd is -1.
    auto fail = [&](const std::string& what, int fd) {
        if (error) *error = what;
        if (fd >= 0) ::close(fd);
        return -1;
    };
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0)
        return fail(std::string("cannot create the UDP socket: ") + std::strerror(errno), -1);

    // SO_RCVBUFFORCE passes net.core.rmem_max but needs CAP_NET_ADMIN;
    // otherwise the plain request is capped at that limit.
    int size = kWantedReceiveBuffer;
    // If the forced size is refused, the plain request is made and its result is ignored; the
    // outcome can be read with ReceiveBufferSize.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMP, &on, sizeof on);

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // errno is saved before the message is built, because strerror and the string operations
        // below may change it.
        const int err = errno;
        std::string why =
            "cannot bind UDP port " + std::to_string(port) + ": " + std::strerror(err);
        if (err == EADDRINUSE) {
            why += " (another syslog receiver, or another Corvane engine, holds the port)";
        } else if (err == EACCES) {
            why += " (ports below 1024 need root or cap_net_bind_service)";
        }
        return fail(why, fd);
    }
    return fd;
}

int ReceiveBufferSize(int fd) {
    int size = 0;
    socklen_t len = sizeof size;
    // A failed query gives 0, the same as a zero size.
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &len) != 0) return 0;
    return size;
}

}  // namespace corvane
