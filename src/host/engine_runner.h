#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/engine_lock.h"
#include "platform/stop_signal.h"

namespace corvane {

class CCorvaneApp;
class CSyslogThread;
struct EngineWiring;

// Runs one engine for the app: takes the data folder's engine lock, starts
// the receiver and watches, on its own thread, for the app's engineStop and
// for a service asking this interface's engine to hand over.
class EngineRunner {
public:
    explicit EngineRunner(CCorvaneApp& app);
    ~EngineRunner();  // stops the engine and waits for it
    EngineRunner(const EngineRunner&) = delete;
    EngineRunner& operator=(const EngineRunner&) = delete;

    // Fails with the reason when another engine holds the data folder or
    // the port cannot be bound; nothing then runs.
    Result<void> Start(platform::EngineRole role);

    // Sets engineStop and waits up to waitMs for the current batch to end.
    // True when the engine has ended.
    bool Stop(int waitMs);

    bool Running() const;
    // Why the receive loop stopped by itself; empty while it runs.
    std::string Failure() const;
    // The engine's running listeners and those that cannot run (CSyslogThread).
    std::string Listening() const;
    std::string ListenerProblems() const;

    // Called on the watcher thread after a starting service took the engine over.
    std::function<void()> onHandedOver;
    // Called on the watcher thread after the receive loop stopped by itself
    // and the engine was wound down.
    std::function<void(const std::string& reason)> onFailed;
    // Called on the engine thread when its listeners change.
    std::function<void()> onListenersChanged;

private:
    void Watch();
    CCorvaneApp& app_;
    platform::EngineLock lock_;
    std::unique_ptr<EngineWiring> wiring_;
    std::unique_ptr<CSyslogThread> engine_;
    std::thread watcher_;
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool running_ = false;
    platform::StopSignal loopEnded_;
    std::string failure_;
    std::string listening_;
    std::string problems_;
};

}  // namespace corvane
