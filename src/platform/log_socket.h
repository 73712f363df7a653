#pragma once

#include <string>

#include "base/result.h"

namespace corvane::platform {

// The local system-log socket: $CORVANE_EVENTLOG_SOCKET, else /dev/log.
std::string SystemLogSocketPath();

// Sends one entry as one datagram (a stream socket gets it NUL-terminated,
// as syslog(3) does). Fails with the reason when it cannot be delivered.
Result<void> SendToSystemLog(const std::string& entry);

}  // namespace corvane::platform
