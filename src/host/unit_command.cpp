/*
 * Handles the privileged command-line runs before any normal start. The firewall word opens the
 * given ports, and the install and remove words manage the service unit as root. RunUnitCommand
 * claims argv only when argv[1] is one of these words, reports the exit code through *exitCode,
 * and prints errors to stderr.
 */
#include "host/unit_command.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/firewall.h"
#include "platform/service_control.h"

namespace corvane {

namespace {

// "corvane /open-firewall 514/udp 6514/tcp": exit 0 when the firewall lets
// every port in afterwards.
int OpenFirewall(int argc, const char* const* argv) {
    std::vector<std::string> ports;
    // Every argument is checked before the root check or any change, so one bad word exits 2
    // without touching the firewall.
    for (int i = 2; i < argc; ++i) {
        if (!platform::IsFirewallPort(argv[i])) {
            std::fprintf(stderr, "corvane: %s takes ports such as 514/udp, not \"%s\"\n",
                         platform::kOpenFirewallWord, argv[i]);
            return 2;
        }
        ports.push_back(argv[i]);
    }
    if (::geteuid() != 0) {
        std::fprintf(stderr, "corvane: %s needs root\n", platform::kOpenFirewallWord);
        return 1;
    }
    for (const std::string& line : platform::AddFirewallExceptions(ports)) {
        std::fprintf(stderr, "corvane: %s\n", line.c_str());
    }
    // Success is judged by reading the firewall state again, not by the messages
    // AddFirewallExceptions returned.
    return platform::ClosedFirewallPorts(ports).empty() ? 0 : 1;
}

}  // namespace

bool RunUnitCommand(int argc, const char* const* argv, int* exitCode) {
    if (argc >= 2 && std::strcmp(argv[1], platform::kOpenFirewallWord) == 0) {
        *exitCode = OpenFirewall(argc, argv);
        return true;
    }
    // Install and remove take no further arguments; with any extra argument the run is treated as
    // an ordinary start.
    if (argc != 2) return false;
    const bool install = std::strcmp(argv[1], platform::kInstallUnitWord) == 0;
    if (!install && std::strcmp(argv[1], platform::kRemoveUnitWord) != 0) return false;

    if (::geteuid() != 0) {
        std::fprintf(stderr, "corvane: %s needs root\n", argv[1]);
        *exitCode = 1;
        return true;
    }
    platform::SystemdServiceControl::Options options;
    options.asRoot = 1;
    platform::SystemdServiceControl control(options);
    const Result<void> done = install ? control.InstallService() : control.RemoveService();
    if (!done) std::fprintf(stderr, "corvane: %s\n", done.error().c_str());
    *exitCode = done ? 0 : 1;
    return true;
}

}  // namespace corvane
