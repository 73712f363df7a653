#pragma once

// An interface application over a data folder of its own and a free UDP
// port, with the recording service and log-on fakes plugged in.
#include <stdlib.h>

#include <fstream>
#include <memory>
#include <string>

#include "host/app.h"
#include "platform/fake_autostart.h"
#include "platform/fake_service_control.h"
#include "support/files.h"
#include "support/net.h"

namespace corvane::testing {

// An application on `folder` and UDP `port`, as CORVANE_DATA_DIR and
// CORVANE_SYSLOG_PORT give them; the port stays set for the engine it starts.
inline std::unique_ptr<CCorvaneApp> AppOn(const std::string& folder, int port) {
    setenv("CORVANE_DATA_DIR", folder.c_str(), 1);
    setenv("CORVANE_SYSLOG_PORT", std::to_string(port).c_str(), 1);
    auto app = std::make_unique<CCorvaneApp>();
    unsetenv("CORVANE_DATA_DIR");
    return app;
}

struct AppRig {
    TempDir dir;
    int port = FreeUdpPort();
    platform::FakeServiceControl service;
    platform::FakeAutostart autostart;
    std::unique_ptr<CCorvaneApp> app = AppOn(dir.path(), port);

    AppRig() {
        app->serviceControl = &service;
        app->autostart = &autostart;
    }
    ~AppRig() {
        app.reset();
        unsetenv("CORVANE_SYSLOG_PORT");
    }
    // A Corvane.ini that failed to load at start-up; gives its path.
    std::string UnreadableSettingsFile() {
        const std::string path = dir.path() + "/Corvane.ini";
        std::ofstream(path, std::ios::binary) << "not an archive";
        app->settingsLoadError = "cannot read settings file";
        return path;
    }

    AppRig(const AppRig&) = delete;
    AppRig& operator=(const AppRig&) = delete;
};

}  // namespace corvane::testing
