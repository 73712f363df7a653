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
        // Until it runs no events arrive; the window shows the service state.
        if (const Result<void> started = service.StartService(); !started) {
            std::fprintf(stderr, "corvane: cannot start the service: %s\n",
                         started.error().c_str());
        }
    }
    return false;
}

}  // namespace corvane
