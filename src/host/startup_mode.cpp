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

std::vector<std::string> SwitchStartupMode(CCorvaneApp& app, StartupMode chosen,
                                           const StartupState& shown) {
    std::vector<std::string> problems;
    if (app.serviceControl) {
        if (chosen == StartupMode::Service && !shown.serviceInstalled) {
            if (const Result<void> installed = app.serviceControl->InstallService(); installed) {
                app.serviceInstalled = 1;
                // A starting service asks for the engine itself; this covers a
                // service that came up without doing so.
                app.StopEngineThread(kEngineStopMs);
            } else {
                problems.push_back("The system service could not be installed: " +
                                   installed.error());
            }
        } else if (chosen != StartupMode::Service && shown.serviceInstalled) {
            if (const Result<void> removed = app.serviceControl->RemoveService(); removed) {
                app.serviceInstalled = 0;
                if (const Result<void> started = app.StartEngineThread(); !started) {
                    problems.push_back("Corvane cannot receive syslog messages: " +
                                       started.error());
                }
            } else {
                problems.push_back("The system service could not be removed: " + removed.error());
            }
        }
    }
    // A service step that failed leaves the previous start-up mode whole:
    // the user is never left without an automatic start.
    if (app.autostart && problems.empty()) {
        if (chosen == StartupMode::LogOn && !shown.autostartEntry) {
            if (const Result<void> written = app.autostart->WriteEntry(); !written) {
                problems.push_back("The log-on start could not be set up: " + written.error());
            }
        } else if (chosen != StartupMode::LogOn && shown.autostartEntry) {
            if (const Result<void> removed = app.autostart->RemoveEntry(); !removed) {
                problems.push_back("The log-on start could not be removed: " + removed.error());
            }
        }
    }
    return problems;
}

}  // namespace corvane
