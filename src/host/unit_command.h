#pragma once

namespace corvane {

// The elevated helper runs "corvane /install-unit", "corvane /remove-unit"
// and "corvane /open-firewall PORT..."
// (what an unprivileged window starts through pkexec, also usable by hand as
// root). Returns true with the exit code in *exitCode when argv is such a run;
// false when it is an ordinary start.
bool RunUnitCommand(int argc, const char* const* argv, int* exitCode);

}  // namespace corvane
