#pragma once

#include <string>
#include <vector>

namespace corvane {

class CCorvaneApp;

// How Corvane starts: not at all, as the system service, or with the user's
// log-on (autostart entry).
enum class StartupMode { Manual, Service, LogOn };

// What the options page found when it was shown.
struct StartupState {
    bool serviceInstalled = false;
    bool autostartEntry = false;
    // The radio the page checks; the log-on entry wins over the service.
    StartupMode Shown() const {
        return autostartEntry     ? StartupMode::LogOn
               : serviceInstalled ? StartupMode::Service
                                  : StartupMode::Manual;
    }
};

// Reads the state through app.serviceControl and app.autostart (a missing
// one reads as absent).
StartupState ReadStartupState(CCorvaneApp& app);

// Moves from `shown` to `chosen`:
// - Service chosen, none installed: installs it; on success the service takes
//   this process's engine over (its own engine stops, the window goes on
//   monitoring) and app.serviceInstalled becomes 1.
// - Another mode chosen, service installed: removes it; on success this
//   process runs its own engine again and app.serviceInstalled becomes 0.
// - LogOn chosen without an entry writes it; another mode removes an entry.
// Returns one message per step that failed; a failed step changes nothing
// in this process, and a failed service step leaves the log-on entry as it was.
std::vector<std::string> SwitchStartupMode(CCorvaneApp& app, StartupMode chosen,
                                           const StartupState& shown);

}  // namespace corvane
