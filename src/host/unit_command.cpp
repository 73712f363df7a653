#include "host/unit_command.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/service_control.h"

namespace corvane {

bool RunUnitCommand(int argc, const char* const* argv, int* exitCode) {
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
    std::string error;
    const bool ok = install ? control.InstallService(&error) : control.RemoveService(&error);
    if (!ok) std::fprintf(stderr, "corvane: %s\n", error.c_str());
    *exitCode = ok ? 0 : 1;
    return true;
}

}  // namespace corvane
