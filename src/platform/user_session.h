#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace corvane::platform {

// Where the session state is read from; tests point these at a temp folder.
struct SessionSources {
    std::string logindSessions = "/run/systemd/sessions";
    std::string runtimeBase = "/run/user";
    std::string utmpFile = "/var/run/utmp";
    std::string procDir = "/proc";
};

// "NAME=value" entries (DISPLAY, WAYLAND_DISPLAY, XAUTHORITY, XDG_RUNTIME_DIR,
// DBUS_SESSION_BUS_ADDRESS) of the user's active graphical login session,
// found through logind, else utmp. Empty when the user has none.
std::vector<std::string> GraphicalSessionEnvironment(uid_t uid, const std::string& user,
                                                     const SessionSources& sources = {});

}  // namespace corvane::platform
