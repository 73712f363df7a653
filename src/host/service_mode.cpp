#include "host/service_mode.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/settings_load.h"
#include "config/settings_store.h"
#include "host/app.h"
#include "host/service_locale.h"
#include "platform/firewall.h"
#include "platform/paths.h"
#include "platform/safe_file.h"
#include "platform/service_notify.h"

namespace corvane {

namespace {

// How long a stop waits for the engine's current batch before the process ends.
constexpr int kStopWaitMs = 5000;

// Wakes the signal loop when the engine's receive loop has stopped by itself.
constexpr int kEngineFailedSignal = SIGUSR2;

void PrintNotes(const std::vector<std::string>& notes) {
    for (const std::string& note : notes) std::fprintf(stderr, "corvane: %s\n", note.c_str());
}

// Lets the ports of every listener through the firewall; `opened` remembers
// them, so a reload asks only for ports it adds.
void OpenFirewall(const CCorvaneDoc& settings, std::vector<std::string>& opened) {
    std::vector<std::string> wanted;
    for (const std::string& port :
         FirewallPorts(ListenersToRun(settings.toml.listen, platform::SyslogPortOverride()))) {
        if (std::find(opened.begin(), opened.end(), port) == opened.end()) wanted.push_back(port);
    }
    PrintNotes(platform::AddFirewallExceptions(wanted));
    opened.insert(opened.end(), wanted.begin(), wanted.end());
}

}  // namespace

int RunServiceMode() {
    CCorvaneApp app(RunMode::Service);
    return RunService(app);
}

int RunService(CCorvaneApp& app) {
    // Signals are taken synchronously by this thread; every other thread
    // inherits the blocked mask. Other signals keep their defaults.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, kEngineFailedSignal);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    // Dates in $date, exports and the database follow the system's locale,
    // as the window's follow its user's.
    std::string localeWarning;
    const std::string locale = ApplyServiceLocale(&localeWarning);
    if (!localeWarning.empty()) std::fprintf(stderr, "corvane: %s\n", localeWarning.c_str());

    const std::string& folder = app.dataFolder;
    if (const Result<void> ready = platform::EnsureDataFolder(folder); !ready) {
        std::fprintf(stderr, "corvane: %s\n", ready.error().c_str());
        return 1;
    }
    // Temporary files a crash left behind (a rewrite's copy, a settings file
    // with its passwords); the ones another process is writing stay.
    platform::RemoveStaleTemporaryFiles(folder);
    CCorvaneDoc doc;
    std::vector<std::string> notes;
    if (const Result<void> loaded = LoadSettingsFiles(folder, doc, &notes); !loaded) {
        std::fprintf(stderr, "corvane: cannot start: %s\n", loaded.error().c_str());
        return 1;
    }
    PrintNotes(notes);
    app.settings.Replace(std::move(doc));

    std::vector<std::string> firewallPorts;
    OpenFirewall(*app.settings.Get(), firewallPorts);

    const pthread_t signalThread = pthread_self();
    app.SetEngineFailed(
        [signalThread](const std::string&) { pthread_kill(signalThread, kEngineFailedSignal); });
    if (const Result<void> started = app.StartEngineThread(); !started) {
        std::fprintf(stderr, "corvane: cannot start the engine: %s\n", started.error().c_str());
        return 1;
    }
    std::fprintf(stderr, "corvane: receiving syslog on %s, data in %s, dates in locale %s\n",
                 app.EngineListening().c_str(), folder.c_str(), locale.c_str());
    platform::NotifyServiceManager("READY=1");

    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        if (sig == SIGHUP) {
            platform::NotifyServiceManager("RELOADING=1");
            SettingsStore& settings = app.settings;
            CCorvaneDoc next;
            const Result<void> reloaded =
                ReloadSettingsFiles(folder, *settings.Get(), next, &notes);
            if (reloaded) {
                settings.Replace(std::move(next));
                PrintNotes(notes);
                OpenFirewall(*settings.Get(), firewallPorts);
                std::fprintf(stderr, "corvane: settings reloaded from %s\n", folder.c_str());
            } else {
                std::fprintf(stderr,
                             "corvane: reload of the settings in %s failed, keeping the running "
                             "settings: %s\n",
                             folder.c_str(), reloaded.error().c_str());
            }
            platform::NotifyServiceManager("READY=1");
            continue;
        }
        if (sig == kEngineFailedSignal) {
            if (app.EngineFailure().empty()) continue;  // not ours
            platform::NotifyServiceManager("STOPPING=1");
            std::fprintf(stderr,
                         "corvane: ending with exit code 1, so that the service restarts\n");
            return 1;
        }
        break;
    }
    platform::NotifyServiceManager("STOPPING=1");
    if (!app.StopEngineThread(kStopWaitMs)) {
        // The engine is stuck inside a batch: end without waiting for it.
        std::fprintf(stderr, "corvane: engine did not stop within %d ms, ending\n", kStopWaitMs);
        std::fflush(stderr);
        std::_Exit(0);
    }
    return 0;
}

}  // namespace corvane
