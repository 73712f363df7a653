#pragma once

namespace corvane {

// The headless engine: runs until SIGTERM or SIGINT, reloads the settings on
// SIGHUP. Returns the process exit code.
int RunServiceMode();

}  // namespace corvane
