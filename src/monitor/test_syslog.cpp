/*
 * Sends the fixed test datagram once over UDP to the loopback address and reports whether all of
 * it went out; the socket is closed either way.
 */
#include "monitor/test_syslog.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace corvane {

bool SendTestSyslog(int port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const size_t len = sizeof kTestSyslogMessage - 1;  // no terminating zero
    const ssize_t sent =
        ::sendto(fd, kTestSyslogMessage, len, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    ::close(fd);
    // A short send or a failed send counts as failure.
    return sent == static_cast<ssize_t>(len);
}

}  // namespace corvane
