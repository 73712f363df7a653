#pragma once

#include <string>
#include <vector>

#include "actions/mail_worker.h"
#include "actions/run_command.h"
#include "actions/system_log.h"
#include "engine/engine_hooks.h"

namespace corvane {

// The values of "$host", "$date", "$priority" and "$message" for one event.
struct MacroValues {
    std::string host;
    std::string date;
    std::string priority;
    std::string message;
};

// "$host" is the resolved name when names are shown and one was found, else
// the dotted address; "$date" is the display date of the event time.
MacroValues MacroValuesOf(const AcceptedEvent& event, const CCorvaneDoc& settings);

// Replaces the first "$host", then the first "$date", "$priority" and
// "$message" of the text as it stands after the step before. With `quoted`
// every value is wrapped in double quotes.
std::string ExpandMacros(std::string text, const MacroValues& values, bool quoted);

// The same replacements over words that are already split: each macro's
// first occurrence, searched word by word, gets its value inside that word,
// so a value is always part of exactly one argument whatever it holds.
std::vector<std::string> ExpandMacroWords(std::vector<std::string> words,
                                          const MacroValues& values);

// Where the dispatch hands its commands; the workers, or a test's capture.
class IActionSink {
public:
    virtual ~IActionSink() = default;
    virtual void Run(RunJob job) = 0;
    virtual void Mail(MailJob job) = 0;
    virtual void SetEvent(EventLogJob job) = 0;
};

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
