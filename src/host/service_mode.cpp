#include "host/service_mode.h"

#include <signal.h>

#include <cstdio>
#include <string>

#include "config/settings_file.h"
#include "config/settings_store.h"
#include "engine/receiver.h"
#include "monitor/monitor_client.h"
#include "platform/paths.h"

namespace corvane {

int RunServiceMode() {
    const std::string folder = platform::DataFolder();
    std::string error;
    if (!platform::EnsureDataFolder(folder, &error)) {
        std::fprintf(stderr, "corvane: %s\n", error.c_str());
        return 1;
    }
    CCorvaneDoc doc;
    if (!OnNewDocument(folder, doc, &error)) {
        std::fprintf(stderr, "corvane: %s\n", error.c_str());
        return 1;
    }
    SettingsStore settings(std::move(doc));

    // Signals are taken synchronously by this thread; every other thread
    // inherits the blocked mask.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    MonitorClient monitor(MonitorSocketPath(folder));
    EngineContext context;
    context.dataFolder = folder;
    context.port = platform::SyslogPort();
    context.settings = &settings;
    context.monitor = &monitor;
    CSyslogThread engine(context);
    if (!engine.Start(&error)) {
        std::fprintf(stderr, "corvane: %s\n", error.c_str());
        return 1;
    }

    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        if (sig == SIGHUP) {
            CCorvaneDoc next;
            const std::string path = platform::JoinPath(folder, kSettingsFileName);
            if (ReadSettingsFile(path, next, &error)) {
                settings.Replace(std::move(next));
                std::fprintf(stderr, "corvane: settings reloaded from %s\n", path.c_str());
            } else {
                std::fprintf(stderr, "corvane: reload of %s failed, keeping the running settings: %s\n",
                             path.c_str(), error.c_str());
            }
            continue;
        }
        break;
    }
    engine.Stop();
    engine.Join();
    return 0;
}

}  // namespace corvane
