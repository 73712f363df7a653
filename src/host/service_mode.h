#pragma once

namespace corvane {

// The headless engine: runs until SIGTERM or SIGINT, reloads the settings on
// SIGHUP. Returns the process exit code.
int RunServiceMode();

class CCorvaneApp;

// The same for an application object made by the caller (tests hook into its
// engine). When the receive loop stops by itself the service ends with exit
// code 1, so the service manager restarts it.
int RunService(CCorvaneApp& app);

}  // namespace corvane
