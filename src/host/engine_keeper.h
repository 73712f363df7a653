#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/stop_signal.h"

namespace corvane {

class CCorvaneApp;
namespace platform {
class IServiceControl;
}

// Keeps the window's own engine receiving: while no service runs the
// engine, a start that failed (the port was taken, say) is tried again by
// Ensure, which the window calls every few seconds and from its "Start
// receiving" button.
class EngineKeeper {
public:
    explicit EngineKeeper(CCorvaneApp& app) : app_(app) {}
    // Starts the engine when this process should run one and it does not.
    // Returns why it is not receiving, empty when it is (or the service is
    // the engine).
    std::string Ensure();
    const std::string& Problem() const { return problem_; }

private:
    CCorvaneApp& app_;
    std::string problem_;
};

// Asks the service control, on a thread of its own every few seconds,
// whether the installed service runs, so the window never waits on systemctl.
class ServiceWatch {
public:
    ServiceWatch(CCorvaneApp& app, platform::IServiceControl& service, int intervalMs = 5000);
    ~ServiceWatch();
    ServiceWatch(const ServiceWatch&) = delete;
    ServiceWatch& operator=(const ServiceWatch&) = delete;
    // Checks again now (after a start was asked for).
    void Poke();

private:
    void Run();
    CCorvaneApp& app_;
    platform::IServiceControl& service_;
    const int intervalMs_;
    std::mutex mutex_;
    std::condition_variable wake_;
    platform::StopSignal stop_;
    bool poked_ = false;
    std::thread thread_;
};

}  // namespace corvane
