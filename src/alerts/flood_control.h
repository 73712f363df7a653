#pragma once

#include <string>

#include "alerts/flood_gate.h"
#include "engine/dispatch.h"

namespace corvane {

// The gate between the action dispatch and the workers: admits or holds each
// firing of a limited action (FloodGate) and, at the passes, sends the
// digests of ended windows through the action's commands. An action that is
// gone by then sends none.
class FloodControl : public IActionGate, public IPassTask {
public:
    explicit FloodControl(IActionSink& sink, AlertClock clock = {});

    bool Admit(const std::string& action, const AcceptedEvent& event,
               const CCorvaneDoc& settings) override;
    void OnPass(int64_t now, const CCorvaneDoc& settings, IMonitorSink& monitor) override;

private:
    void Sync(const CCorvaneDoc& settings);

    IActionSink& sink_;
    FloodGate gate_;
    std::vector<ActionLimit> limits_;
    std::string lastTimeText_;
    int64_t lastTime_ = 0;
};

}  // namespace corvane
