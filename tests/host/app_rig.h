#pragma once

// An interface application over a data folder of its own and a free UDP
// port, with the recording service and log-on fakes plugged in.
#include <stdlib.h>

#include <memory>
#include <string>

#include "host/app.h"
#include "platform/fake_autostart.h"
#include "platform/fake_service_control.h"
#include "support/files.h"
#include "support/net.h"

namespace corvane::testing {

struct AppRig {
    TempDir dir;
    int port = FreeUdpPort();
    platform::FakeServiceControl service;
    platform::FakeAutostart autostart;
    std::unique_ptr<CCorvaneApp> app;

    AppRig() {
        setenv("CORVANE_DATA_DIR", dir.path().c_str(), 1);
        setenv("CORVANE_SYSLOG_PORT", std::to_string(port).c_str(), 1);
        app = std::make_unique<CCorvaneApp>();
        unsetenv("CORVANE_DATA_DIR");
        app->serviceControl = &service;
        app->autostart = &autostart;
    }
    ~AppRig() {
        app.reset();
        unsetenv("CORVANE_SYSLOG_PORT");
    }
    AppRig(const AppRig&) = delete;
    AppRig& operator=(const AppRig&) = delete;
};

}  // namespace corvane::testing
