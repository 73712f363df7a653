#include "host/startup_mode.h"

#include "host/app.h"
#include "platform/autostart.h"
#include "platform/service_control.h"

namespace corvane {

namespace {
// How long Save waits for this process's engine to end its batch once the
// service has been installed.
constexpr int kEngineStopMs = 3000;
}  // namespace

StartupState ReadStartupState(CCorvaneApp& app) {
    StartupState state;
    state.serviceInstalled = app.serviceControl && app.serviceControl->IsServiceInstalled();
    state.autostartEntry = app.autostart && app.autostart->HasEntry();
    return state;
}

std::vector<std::string> ApplyStartupMode(CCorvaneApp& app, StartupMode chosen,
                                          const StartupState& shown) {
    std::vector<std::string> problems;
    std::string error;
    if (app.serviceControl) {
        if (chosen == StartupMode::Service && !shown.serviceInstalled) {
            if (app.serviceControl->InstallService(&error)) {
                app.serviceInstalled = 1;
                // A starting service asks for the engine itself; this covers a
                // service that came up without doing so.
                app.StopEngineThread(kEngineStopMs);
            } else {
                problems.push_back("The system service could not be installed: " + error);
            }
        } else if (chosen != StartupMode::Service && shown.serviceInstalled) {
            if (app.serviceControl->RemoveService(&error)) {
                app.serviceInstalled = 0;
                error.clear();
                if (!app.StartEngineThread(&error)) {
                    problems.push_back("Corvane cannot receive syslog messages: " + error);
                }
            } else {
                problems.push_back("The system service could not be removed: " + error);
            }
        }
    }
    error.clear();
    // A service step that failed leaves the previous start-up mode whole:
    // the user is never left without an automatic start.
    if (app.autostart && problems.empty()) {
        if (chosen == StartupMode::LogOn && !shown.autostartEntry) {
            if (!app.autostart->WriteEntry(&error)) {
                problems.push_back("The log-on start could not be set up: " + error);
            }
        } else if (chosen != StartupMode::LogOn && shown.autostartEntry) {
            if (!app.autostart->RemoveEntry(&error)) {
                problems.push_back("The log-on start could not be removed: " + error);
            }
        }
    }
    return problems;
}

}  // namespace corvane
