#pragma once

#include <string>

namespace corvane::platform {

// The local system-log socket: $CORVANE_EVENTLOG_SOCKET, else /dev/log.
std::string SystemLogSocketPath();

// Sends one entry as one datagram (a stream socket gets it NUL-terminated,
// as syslog(3) does). False with the reason when it cannot be delivered.
bool SendToSystemLog(const std::string& entry, std::string* error);

}  // namespace corvane::platform
