// Start-up of an interface process against a scripted service manager.
#include "host/service_presence.h"

#include <gtest/gtest.h>

#include "host/app.h"
#include "platform/fake_service_control.h"

using namespace corvane;

// Each case scripts the fake manager and states two things: whether the interface must run its own
// engine, and which commands it may send. Only an installed, stopped service gets "start", and a
// refused start still leaves the interface without its own engine.
TEST(ServicePresence, OwnEngineOnlyWithoutServiceAndStartOnlyWhenStopped) {
    struct Case {
        const char* name;
        bool installed, running, startFails;
        bool ownEngine;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"not installed", false, false, false, true, {}},
        {"installed and running", true, true, false, false, {}},
        {"installed, stopped", true, false, false, false, {"start"}},
        {"installed, start refused", true, false, true, false, {"start"}},
    };
    for (const Case& c : cases) {
        CCorvaneApp app;
        platform::FakeServiceControl service;
        service.installed = c.installed;
        service.running = c.running;
        service.fail = c.startFails;
        EXPECT_EQ(CheckServicePresence(app, service), c.ownEngine) << c.name;
        // serviceInstalled is an atomic int that follows only "installed": 1 or 0, whatever the
        // running state or the start's outcome.
        EXPECT_EQ(app.serviceInstalled.load(), c.installed ? 1 : 0) << c.name;
        EXPECT_EQ(service.calls, c.calls) << c.name;
    }
}
