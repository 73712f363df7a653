#include "platform/firewall.h"

#include <unistd.h>

#include "platform/command_runner.h"

namespace corvane::platform {

namespace {

constexpr int kTimeoutMs = 15000;

std::string Outcome(const std::string& tool, const std::string& port,
                    const std::vector<std::string>& argv) {
    CommandResult result = RunCommand(argv, kTimeoutMs);
    if (result.Succeeded()) return tool + ": allowed " + port;
    return tool + ": could not allow " + port + ": " + DescribeFailure(argv, result);
}

}  // namespace

std::vector<std::string> AddFirewallExceptions(const std::vector<std::string>& ports) {
    std::vector<std::string> lines;
    if (::geteuid() != 0 || ports.empty()) return lines;

    if (RunCommand({"firewall-cmd", "--state"}, kTimeoutMs).Succeeded()) {
        for (const std::string& port : ports) {
            if (RunCommand({"firewall-cmd", "--query-port=" + port}, kTimeoutMs).Succeeded()) {
                continue;
            }
            lines.push_back(Outcome("firewalld", port, {"firewall-cmd", "--add-port=" + port}));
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
