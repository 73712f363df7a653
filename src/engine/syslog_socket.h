#pragma once

#include <string>

namespace corvane {

// Receive buffer the intake asks for, so a burst waits in the kernel instead
// of being dropped while a batch is written.
constexpr int kWantedReceiveBuffer = 16 << 20;

// Opens the IPv4 UDP intake socket on every local address, non-blocking, with
// a kernel time stamp on each datagram. No SO_REUSEADDR: a second engine on
// the machine must fail to bind instead of silently sharing the datagrams.
// Returns the descriptor, or -1 with the reason in `error`.
int OpenSyslogSocket(int port, std::string* error);

// Receive buffer the kernel granted, in bytes (as getsockopt reports it).
int ReceiveBufferSize(int fd);

}  // namespace corvane
