#include "host/service_presence.h"

#include <cstdio>
#include <string>

#include "host/app.h"
#include "platform/service_control.h"

namespace corvane {

bool CheckServicePresence(CCorvaneApp& app, platform::IServiceControl& service) {
    if (!service.IsServiceInstalled()) {
        app.serviceInstalled = 0;
        return true;
    }
    app.serviceInstalled = 1;
    if (!service.IsServiceRunning()) {
        std::string error;
        // Until it runs no events arrive; the window shows the service state.
        if (!service.StartService(&error)) {
            std::fprintf(stderr, "corvane: cannot start the service: %s\n", error.c_str());
        }
    }
    return false;
}

}  // namespace corvane
