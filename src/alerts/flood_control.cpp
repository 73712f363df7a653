/*
 * Wraps FloodGate for the engine: Admit decides each firing of an action, and OnPass sends the
 * digests of ended windows through DispatchDigest. Both call Sync first, so a changed limits list
 * in the settings reaches the gate before it is used.
 */
#include "alerts/flood_control.h"

#include "alerts/digest.h"
#include "base/number_text.h"

namespace corvane {

FloodControl::FloodControl(IActionSink& sink, AlertClock clock) : sink_(sink), gate_(clock) {}

void FloodControl::Sync(const CCorvaneDoc& settings) {
    // Only a real change is passed on, because SetLimits closes the open windows of any limit that
    // differs or is gone.
    if (settings.toml.actionLimits == limits_) return;
    limits_ = settings.toml.actionLimits;
    gate_.SetLimits(limits_);
}

bool FloodControl::Admit(const std::string& action, const AcceptedEvent& event,
                         const CCorvaneDoc& settings) {
    Sync(settings);
    if (!gate_.Active()) return true;
    // Events in a burst often share a time text, so the parsed value is cached and reused;
    // unparsable text counts as 0.
    if (event.record.time != lastTimeText_) {
        lastTimeText_ = event.record.time;
        lastTime_ = ParseLeadingNumber<int64_t>(lastTimeText_).value_or(0);
    }
    return gate_.Admit(action, event, lastTime_);
}

void FloodControl::OnPass(int64_t now, const CCorvaneDoc& settings, IMonitorSink&) {
    Sync(settings);
    for (const Digest& digest : gate_.TakeDigests(now)) {
        const auto action = settings.actions.find(digest.action);
        if (action == settings.actions.end()) continue;
        DispatchDigest(digest, action->second, settings, sink_);
    }
}

}  // namespace corvane
