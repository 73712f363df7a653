#pragma once

#include <string_view>

namespace corvane::platform {

// Tells systemd about the service's state ("READY=1", "RELOADING=1",
// "STOPPING=1") through $NOTIFY_SOCKET. Does nothing when not run by systemd.
void NotifyServiceManager(std::string_view state);

}  // namespace corvane::platform
