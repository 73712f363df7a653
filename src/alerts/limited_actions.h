#pragma once

#include "actions/action_workers.h"
#include "alerts/flood_control.h"

namespace corvane {

// The engine's actions: the dispatch, the flood control behind it and the
// workers that carry the commands out. A listener for each accepted event
// and a pass task for the digests.
class LimitedActions : public IEventListener, public IPassTask {
public:
    explicit LimitedActions(AlertClock clock = {}, ActionLimits limits = {});

    void OnEventAccepted(const AcceptedEvent& event, const CCorvaneDoc& settings) override {
        dispatch_.OnEventAccepted(event, settings);
    }
    void OnPass(int64_t now, const CCorvaneDoc& settings, IMonitorSink& monitor) override {
        flood_.OnPass(now, settings, monitor);
    }

private:
    CActionWorkers workers_;
    FloodControl flood_;
    CActionDispatch dispatch_;
};

}  // namespace corvane
