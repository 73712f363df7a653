#include "host/service_mode.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/settings_file.h"
#include "config/settings_store.h"
#include "host/app.h"
#include "host/service_locale.h"
#include "platform/firewall.h"
#include "platform/paths.h"
#include "platform/service_notify.h"

namespace corvane {

namespace {

// How long a stop waits for the engine's current batch before the process ends.
constexpr int kStopWaitMs = 5000;

// Wakes the signal loop when the engine's receive loop has stopped by itself.
constexpr int kEngineFailedSignal = SIGUSR2;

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
    std::string error;
    if (!platform::EnsureDataFolder(folder, &error)) {
        std::fprintf(stderr, "corvane: %s\n", error.c_str());
        return 1;
    }
    CCorvaneDoc doc;
    if (!OnNewDocument(folder, doc, &error)) {
        std::fprintf(stderr, "corvane: cannot start: %s\n", error.c_str());
        return 1;
    }
    app.settings.Replace(std::move(doc));

    const std::string firewall = platform::AddFirewallException(platform::SyslogPort());
    if (!firewall.empty()) std::fprintf(stderr, "corvane: %s\n", firewall.c_str());

    const pthread_t signalThread = pthread_self();
    app.SetEngineFailed(
        [signalThread](const std::string&) { pthread_kill(signalThread, kEngineFailedSignal); });
    if (!app.StartEngineThread(&error)) {
        std::fprintf(stderr, "corvane: cannot start the engine: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr,
                 "corvane: receiving syslog on UDP port %d, data in %s, dates in locale %s\n",
                 platform::SyslogPort(), folder.c_str(), locale.c_str());
    platform::NotifyServiceManager("READY=1");

    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        if (sig == SIGHUP) {
            platform::NotifyServiceManager("RELOADING=1");
            SettingsStore& settings = app.settings;
            // Items an older file version lacks keep their running values.
            CCorvaneDoc next = *settings.Get();
            const std::string path = platform::JoinPath(folder, kSettingsFileName);
            // A missing file is written anew, as at a first start: the file
            // defaults with the running filters and actions.
            const bool missing = ::access(path.c_str(), F_OK) != 0 && errno == ENOENT;
            if (missing ? OnNewDocument(folder, next, &error)
                        : ReadSettingsFile(path, next, &error)) {
                settings.Replace(std::move(next));
                std::fprintf(stderr, "corvane: settings reloaded from %s%s\n", path.c_str(),
                             missing ? ", which was missing and is written anew" : "");
            } else {
                std::fprintf(stderr,
                             "corvane: reload of %s failed, keeping the running settings: %s\n",
                             path.c_str(), error.c_str());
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
