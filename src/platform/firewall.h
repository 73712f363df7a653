#pragma once

#include <string>
#include <vector>

namespace corvane::platform {

// Opens ports ("514/udp", "6514/tcp") in the active firewall: firewalld when
// it runs, else ufw when active, else nothing. Only root can change either.
// Never fails the caller: one line for the log per port opened or refused,
// none when there was nothing to do.
std::vector<std::string> AddFirewallExceptions(const std::vector<std::string>& ports);

}  // namespace corvane::platform
