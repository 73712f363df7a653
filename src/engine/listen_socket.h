#pragma once

#include <string>

#include "base/result.h"
#include "config/listen_settings.h"

namespace corvane {

// Receive buffer a UDP listener asks for, so a burst waits in the kernel
// instead of being dropped while a batch is written.
constexpr int kWantedReceiveBuffer = 16 << 20;

// Opens the socket of a listener, non-blocking: for UDP a datagram socket
// with a kernel time stamp on each datagram, for TCP and TLS a listening
// socket. "::" is one dual-stack socket for every IPv4 and IPv6 address (an
// IPv4 socket on "0.0.0.0" where the system has no IPv6). UDP sockets never
// share their port: a second engine on the machine must fail to bind instead
// of silently taking part of the datagrams. Gives the descriptor, or the
// reason it cannot be opened.
Result<int> OpenListenSocket(const ListenSpec& spec);

// Receive buffer the kernel granted, in bytes (as getsockopt reports it).
int ReceiveBufferSize(int fd);

}  // namespace corvane
