#pragma once

namespace corvane {

// The elevated helper run "corvane /install-unit" or "corvane /remove-unit"
// (what an unprivileged window starts through pkexec, also usable by hand as
// root). Returns true with the exit code in *exitCode when argv is such a run;
// false when it is an ordinary start.
bool RunUnitCommand(int argc, const char* const* argv, int* exitCode);

}  // namespace corvane
