/*
 * Checks and opens firewall ports by running firewall-cmd or ufw through RunCommand, with a
 * 15-second limit on each run. Both public functions use firewalld when firewall-cmd --state
 * succeeds, else ufw when its status output starts with "Status: active". AddFirewallExceptions
 * also requires root and returns log lines, while ClosedFirewallPorts only queries. IsFirewallPort
 * checks the "port/transport" text callers pass in.
 */
#include "platform/firewall.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "base/number_text.h"
#include "platform/command_runner.h"

namespace corvane::platform {

namespace {

constexpr int kTimeoutMs = 15000;

// Runs one change and turns its result into a log line, for example "firewalld: allowed 514/udp",
// or the failure with DescribeFailure's reason.
std::string Outcome(const std::string& tool, const std::string& port,
                    const std::vector<std::string>& argv) {
    CommandResult result = RunCommand(argv, kTimeoutMs);
    if (result.Succeeded()) return tool + ": allowed " + port;
    return tool + ": could not allow " + port + ": " + DescribeFailure(argv, result);
}

bool FirewalldRuns() {
    return RunCommand({"firewall-cmd", "--state"}, kTimeoutMs).Succeeded();
}

// ufw keeps "ENABLED=yes" in a file every user may read.
bool UfwEnabled() {
    std::ifstream conf("/etc/ufw/ufw.conf");
    for (std::string line; std::getline(conf, line);) {
        // rfind at position 0 is a prefix test: a line starting "ENABLED=yes" counts, and a
        // commented-out one does not.
        if (line.rfind("ENABLED=yes", 0) == 0) return true;
    }
    return false;
}

// "514/udp   ALLOW IN   Anywhere": a rule that lets the port in.
bool UfwAllows(const std::string& status, const std::string& port) {
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        // A line counts when it begins with the port followed by a space and contains ALLOW
        // anywhere.
        if (line.rfind(port + " ", 0) == 0 && line.find("ALLOW") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

bool IsFirewallPort(const std::string& text) {
    const size_t slash = text.find('/');
    // The slash must follow one to five characters, the width of 65535. For example, "514/udp" has
    // its slash at 3 and passes, then ParseNumber checks that "514" lies in 1 to 65535; "/udp"
    // fails here.
    if (slash == 0 || slash == std::string::npos || slash > 5) return false;
    const std::string transport = text.substr(slash + 1);
    if (transport != "udp" && transport != "tcp") return false;
    return ParseNumber<int>(std::string_view(text).substr(0, slash), 1, 65535).has_value();
}

std::vector<std::string> ClosedFirewallPorts(const std::vector<std::string>& ports) {
    std::vector<std::string> closed;
    if (ports.empty()) return closed;
    if (FirewalldRuns()) {
        for (const std::string& port : ports) {
            // A failed query, a timeout included, counts the port as closed.
            if (!RunCommand({"firewall-cmd", "--query-port=" + port}, kTimeoutMs).Succeeded()) {
                closed.push_back(port);
            }
        }
        return closed;
    }
    const CommandResult ufw = RunCommand({"ufw", "status"}, kTimeoutMs);
    // Without a ufw program there is no firewall to report.
    if (!ufw.started) return closed;
    // If ufw status fails, as it does for users other than root, the config file alone decides
    // whether every port counts as closed.
    if (!ufw.Succeeded()) return UfwEnabled() ? ports : closed;
    if (ufw.output.rfind("Status: active", 0) != 0) return closed;
    for (const std::string& port : ports) {
        if (!UfwAllows(ufw.output, port)) closed.push_back(port);
    }
    return closed;
}

std::vector<std::string> AddFirewallExceptions(const std::vector<std::string>& ports) {
    std::vector<std::string> lines;
    // Without root neither tool may change rules, so nothing is tried and no lines come back.
    if (::geteuid() != 0 || ports.empty()) return lines;

    if (FirewalldRuns()) {
        for (const std::string& port : ports) {
            if (RunCommand({"firewall-cmd", "--query-port=" + port}, kTimeoutMs).Succeeded()) {
                continue;
            }
            lines.push_back(Outcome("firewalld", port, {"firewall-cmd", "--add-port=" + port}));
            // The first call opens the port in the running rules and the --permanent one keeps it
            // after a reload; only the runtime outcome is reported.
            RunCommand({"firewall-cmd", "--permanent", "--add-port=" + port}, kTimeoutMs);
        }
        return lines;
    }
    CommandResult ufw = RunCommand({"ufw", "status"}, kTimeoutMs);
    if (ufw.Succeeded() && ufw.output.rfind("Status: active", 0) == 0) {
        // "ufw allow" skips a rule that exists already.
        for (const std::string& port : ports) {
            lines.push_back(Outcome("ufw", port, {"ufw", "allow", port}));
        }
    }
    return lines;
}

}  // namespace corvane::platform
