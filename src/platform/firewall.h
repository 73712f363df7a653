#pragma once

#include <string>
#include <vector>

namespace corvane::platform {

// The word of the privileged helper run "corvane /open-firewall PORT...",
// which an unprivileged window starts through pkexec.
constexpr const char* kOpenFirewallWord = "/open-firewall";

// Opens ports ("514/udp", "6514/tcp") in the active firewall: firewalld when
// it runs, else ufw when active, else nothing. Only root can change either.
// Never fails the caller: one line for the log per port opened or refused,
// none when there was nothing to do.
std::vector<std::string> AddFirewallExceptions(const std::vector<std::string>& ports);

// Of `ports`, those the active firewall does not let in; none without an
// active firewall. Changes nothing. firewalld answers every user; ufw shows
// its rules to root only, so for others every port of an enabled ufw counts
// as closed.
std::vector<std::string> ClosedFirewallPorts(const std::vector<std::string>& ports);

// True for "514/udp" and "6514/tcp": a port from 1 to 65535 and a transport.
bool IsFirewallPort(const std::string& text);

}  // namespace corvane::platform
