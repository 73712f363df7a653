#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_hooks.h"
#include "engine/filters.h"
#include "forward/forward_target.h"
#include "platform/stop_signal.h"

namespace corvane::forward {

// The engine's forwarding: hands every accepted event that a target's include
// filter passes to that target, follows the [[forward]] settings at every
// pass (a changed target keeps its queue), and writes the targets' state for
// the window once a second.
class Forwarder : public IEventListener, public IPassTask {
public:
    explicit Forwarder(std::string dataFolder);
    ~Forwarder() override;  // Stop()
    Forwarder(const Forwarder&) = delete;
    Forwarder& operator=(const Forwarder&) = delete;

    void OnEventAccepted(const AcceptedEvent& event, const CCorvaneDoc& settings) override;
    void OnPass(int64_t now, const CCorvaneDoc& settings, IMonitorSink& monitor) override;

    std::vector<TargetStatus> Status() const;
    // Stops every target (each writes what was offered and closes cleanly)
    // and writes the last state.
    void Stop();

private:
    struct Route {
        ForwardTarget* target = nullptr;
        std::optional<CompiledCondition> filter;  // none: every event
        bool nothing = false;                     // its filter does not exist
    };
    bool SettingsChanged(const CCorvaneDoc& settings) const;
    void Configure(const CCorvaneDoc& settings);
    void StateLoop();
    void WriteState();

    const std::string dataFolder_;
    bool configured_ = false;
    std::vector<ForwardSpec> specs_;
    std::map<std::string, CFilterItem> filters_;  // the include filters the targets name
    std::vector<Route> routes_;                   // engine thread only

    mutable std::mutex mutex_;  // targets_ against the state thread
    std::vector<std::unique_ptr<ForwardTarget>> targets_;
    std::vector<std::thread> retiring_;
    platform::StopSignal stopping_;
    std::condition_variable wake_;
    std::thread stateThread_;
    std::string lastState_;
};

}  // namespace corvane::forward
