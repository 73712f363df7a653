#pragma once

#include <string>

#include "alerts/flood_gate.h"
#include "config/settings.h"
#include "engine/dispatch.h"

namespace corvane {

// One line that says what a limited action held back: how many events, from
// which sender (per-host limits), between which times, and the limit.
std::string DigestSummary(const Digest& digest, const std::string& dateFormat);

// The summary, then the held events that were kept, one a line (date,
// priority, host, message), and how many more there were.
std::string DigestText(const Digest& digest, const std::string& dateFormat);

// Runs the action's commands once for the digest instead of once per held
// event: one e-mail (subject from the subject template with $message the
// summary, the digest text as body), one program run with $message the
// digest text, one system-log entry with $message the summary. The other
// macros take the first held event's values, $date the last one's time.
void DispatchDigest(const Digest& digest, const CActionItem& action, const CCorvaneDoc& settings,
                    IActionSink& sink);

}  // namespace corvane
