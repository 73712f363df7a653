#pragma once

#include <string>

namespace corvane::platform {

// Opens the syslog UDP port in the active firewall: firewalld when it runs,
// else ufw when active, else nothing. Only root can change either. Never
// fails the caller: the outcome comes back as one line for the log, empty
// when there was nothing to do.
std::string AddFirewallException(int udpPort);

}  // namespace corvane::platform
