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

std::string AddFirewallException(int udpPort) {
    if (::geteuid() != 0) return {};
    const std::string port = std::to_string(udpPort) + "/udp";

    if (RunCommand({"firewall-cmd", "--state"}, kTimeoutMs).Succeeded()) {
        if (RunCommand({"firewall-cmd", "--query-port=" + port}, kTimeoutMs).Succeeded()) return {};
        std::string runtime = Outcome("firewalld", port, {"firewall-cmd", "--add-port=" + port});
        RunCommand({"firewall-cmd", "--permanent", "--add-port=" + port}, kTimeoutMs);
        return runtime;
    }
    CommandResult ufw = RunCommand({"ufw", "status"}, kTimeoutMs);
    if (ufw.Succeeded() && ufw.output.rfind("Status: active", 0) == 0) {
        // "ufw allow" skips a rule that exists already.
        return Outcome("ufw", port, {"ufw", "allow", port});
    }
    return {};
}

}  // namespace corvane::platform
