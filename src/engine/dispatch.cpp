/*
 * Turns an accepted event into jobs for the action sink. Macro values are built from the event and
 * settings. The dispatcher checks each enabled action's condition and the optional gate. It then
 * hands run, mail and system-log jobs to the sink in that order, building the macro values at most
 * once per event.
 */
#include "engine/dispatch.h"

#include <optional>

#include "config/date_format.h"
#include "engine/filters.h"

namespace corvane {

MacroValues MacroValuesOf(const AcceptedEvent& event, const CCorvaneDoc& settings) {
    MacroValues values;
    // The resolved name replaces the address only when the host display setting is non-zero and a
    // look-up actually found a name.
    values.host = settings.hostsDisplay != 0 && !event.resolvedName.empty() ? event.resolvedName
                                                                            : event.address;
    values.date = FormatDisplayDate(ParseEventTime(event.record.time), settings.dateTimeFormat);
    values.priority = event.record.priority;
    values.message = event.record.message;
    return values;
}

RunJob MakeRunJob(const CActionItem& action, const MacroValues& values) {
    // The five parts are used as program words, parameter words, user, domain and password. Only
    // the parameter words are macro-expanded, each word separately, so the word count is fixed
    // before expansion.
    auto parts = SplitCommandParts(action.runCommand, 5);
    // Split before the values go in: no value can add or join arguments.
    RunJob job;
    job.argv = SplitCommandWords(parts[0]);
    for (auto& word : ExpandMacroWords(SplitCommandWords(parts[1]), values)) {
        job.argv.push_back(std::move(word));
    }
    job.user = std::move(parts[2]);
    job.domain = std::move(parts[3]);
    job.password = std::move(parts[4]);
    return job;
}

EventLogJob MakeEventLogJob(const CActionItem& action, const MacroValues& values) {
    auto parts = SplitCommandParts(action.windowsEvent, 3);
    // Of the three parts only the third, the description, is expanded.
    return EventLogJob{std::move(parts[0]), std::move(parts[1]),
                       ExpandMacros(parts[2], values, false)};
}

void CActionDispatch::OnEventAccepted(const AcceptedEvent& event, const CCorvaneDoc& settings) {
    const EventFields fields =
        EventFields::Of(event.address, event.record.priority, event.record.message);
    // Events that fire no action never pay for date formatting.
    std::optional<MacroValues> values;  // made once, for the first action that fires
    for (const auto& [name, action] : settings.actions) {
        if (action.enabled == 0) continue;
        if (!RecordTest(fields, Condition::Of(action))) continue;
        // An action with no command is skipped before the gate, so the gate never sees firings
        // that would do nothing.
        if (action.runCommand.empty() && action.mailRecipients.empty() &&
            action.windowsEvent.empty()) {
            continue;
        }
        // The gate is asked only after the condition held, and a refusal skips all three commands
        // of that action.
        if (gate_ && !gate_->Admit(name, event, settings)) continue;
        if (!values) values = MacroValuesOf(event, settings);

        if (!action.runCommand.empty()) sink_.Run(MakeRunJob(action, *values));
        if (!action.mailRecipients.empty()) {
            sink_.Mail(MakeMailJob(settings, action.mailRecipients,
                                   ExpandMacros(settings.mailSubject, *values, false),
                                   ExpandMacros(settings.mailBody, *values, false)));
        }
        if (!action.windowsEvent.empty()) sink_.SetEvent(MakeEventLogJob(action, *values));
    }
}

}  // namespace corvane
