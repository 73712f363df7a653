#pragma once

namespace corvane {

class CCorvaneApp;
namespace platform {
class IServiceControl;
}

// Start-up of an interface process: when the service is installed, notes it
// in app.serviceInstalled and asks for it to be started unless it runs.
// Returns true when this process must run its own engine (no service).
bool CheckServicePresence(CCorvaneApp& app, platform::IServiceControl& service);

}  // namespace corvane
