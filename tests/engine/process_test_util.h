#pragma once

// Starting the real program as a service from tests.
#include <string>
#include <vector>

#include "support/net.h"
#include "support/process.h"

namespace corvane::testing {

// Starts build/corvane /service with stderr in a file. `overrides` ("NAME=value")
// replace the inherited variables of the same name; every variable whose name
// starts with one of `dropPrefixes` is not inherited. Returns the pid, -1 on failure.
inline SpawnOptions ServiceOptions(const std::vector<std::string>& overrides,
                                   const std::string& stderrPath,
                                   const std::vector<std::string>& dropPrefixes = {}) {
    return {.argv = {CORVANE_BINARY, "/service"},
            .env = overrides,
            .dropEnvPrefixes = dropPrefixes,
            .stderrPath = stderrPath};
}
inline pid_t SpawnService(const std::vector<std::string>& overrides, const std::string& stderrPath,
                          const std::vector<std::string>& dropPrefixes = {}) {
    return SpawnProcess(ServiceOptions(overrides, stderrPath, dropPrefixes));
}

}  // namespace corvane::testing
