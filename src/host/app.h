#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/result.h"
#include "config/settings_store.h"
#include "engine/event_record.h"
#include "host/run_mode.h"
#include "monitor/monitor_context.h"
#include "platform/stop_signal.h"

namespace corvane {

class EngineRunner;
class FirewallStep;
struct EngineWiring;
namespace platform {
class IServiceControl;
class IAutostart;
}  // namespace platform

// The application object: what every part of a process shares.
class CCorvaneApp : public MonitorContext {
public:
    explicit CCorvaneApp(RunMode mode = RunMode::Interactive);
    ~CCorvaneApp();

    // Starts this process's engine: takes the data folder's engine lock (a
    // service start asks an interface's engine to hand over), binds the port
    // and runs the receiver with the hooks of BuildEngineContext. Fails with
    // the reason when another engine runs or the port cannot be bound.
    Result<void> StartEngineThread();
    // Signals engineStop and waits up to waitMs for the current batch to end.
    bool StopEngineThread(int waitMs);
    bool EngineRunning() const;
    // Called on an engine thread when a starting service took this
    // interface's engine over; the process goes on as its monitor.
    void SetEngineHandedOver(std::function<void()> callback);
    // Called on an engine thread when the receive loop stopped by itself
    // (the reason is on stderr already); the engine has ended by then.
    void SetEngineFailed(std::function<void(const std::string& reason)> callback);
    // Why the receive loop stopped by itself; empty while the engine runs.
    std::string EngineFailure() const;
    // This process's engine: the listeners that run ("udp [::]:514, ...") and
    // those that cannot, with their reasons; both empty without an engine.
    std::string EngineListening() const;
    std::string EngineListenerProblems() const;
    // Called on an engine thread when those two change.
    void SetEngineListenersChanged(std::function<void()> callback);

    RunMode runMode = RunMode::Interactive;

    std::string version = CORVANE_VERSION;
    std::string dataFolder;
    std::string programFolder;
    std::atomic<int> serviceInstalled{0};
    // Whether the installed service runs, as last asked: 1 yes, 0 no, -1 not known.
    std::atomic<int> serviceRunning{-1};
    platform::StopSignal engineStop;   // stops the engine
    platform::StopSignal monitorStop;  // stops the monitor server, apart from the engine
    // The settings file exists but could not be read at start-up; a Save
    // must not overwrite it. Empty when it loaded or was created.
    std::string settingsLoadError;
    // The system service and the log-on entry of this installation, set by
    // the interface process (tests put in fakes); not owned. Null: none.
    platform::IServiceControl* serviceControl = nullptr;
    platform::IAutostart* autostart = nullptr;
    // The firewall step of the window's own engine; null when there is none.
    FirewallStep* firewall = nullptr;
    // Tests change the engine's wiring here before it starts; null: none.
    std::function<void(EngineWiring&)> adjustEngine;

private:
    std::function<void()> onHandedOver_;
    std::function<void(const std::string&)> onFailed_;
    std::function<void()> onListenersChanged_;
    std::unique_ptr<EngineRunner> engine_;  // last: ends before the members it uses
};

}  // namespace corvane
