#pragma once

#include <string>

#include "actions/action_sink.h"
#include "actions/macros.h"
#include "engine/engine_hooks.h"

namespace corvane {

// "$host" is the resolved name when names are shown and one was found, else
// the dotted address; "$date" is the display date of the event time.
MacroValues MacroValuesOf(const AcceptedEvent& event, const CCorvaneDoc& settings);

// An action's run command as a job: split into words first, then the
// parameters get the values, so no value can add or join arguments.
RunJob MakeRunJob(const CActionItem& action, const MacroValues& values);
// An action's system-log command as a job, its description expanded.
EventLogJob MakeEventLogJob(const CActionItem& action, const MacroValues& values);

// Decides whether a firing action runs now (flood control). A firing it
// refuses is its own to account for.
class IActionGate {
public:
    virtual ~IActionGate() = default;
    virtual bool Admit(const std::string& action, const AcceptedEvent& event,
                       const CCorvaneDoc& settings) = 0;
};

// For every enabled action whose conditions hold for an accepted event,
// hands its run, mail and system-log commands, expanded, to the sink; with
// a gate, only when the gate admits the firing.
class CActionDispatch : public IEventListener {
public:
    explicit CActionDispatch(IActionSink& sink, IActionGate* gate = nullptr)
        : sink_(sink), gate_(gate) {}
    void OnEventAccepted(const AcceptedEvent& event, const CCorvaneDoc& settings) override;

private:
    IActionSink& sink_;
    IActionGate* gate_;
};

}  // namespace corvane
