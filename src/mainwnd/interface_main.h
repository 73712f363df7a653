#pragma once

#include "host/run_mode.h"

namespace corvane {

// The interface process: window, tray icon, monitor server and, when no
// service is installed, its own engine. Returns the process exit code.
int RunInterface(int argc, char** argv, RunMode mode);

}  // namespace corvane
