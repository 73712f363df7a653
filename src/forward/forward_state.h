#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forward/forward_target.h"

namespace corvane::forward {

// The engine's view of its forward targets, as it writes it for the window
// to the state file in the data folder (the engine may be the service).
struct ForwardState {
    int64_t written = 0;  // seconds since 1970
    std::vector<TargetStatus> targets;

    bool operator==(const ForwardState&) const = default;
};

// "forward/state" in the data folder.
std::string ForwardStatePath(const std::string& dataFolder);
// The folder that holds the queues of the targets.
std::string ForwardFolder(const std::string& dataFolder);
// The queue folder of the target named `name`: the name with every byte that
// is not a letter, digit, "-" or "_" written as "%XX", so any name is one safe
// folder name and two names never share a queue.
std::string QueueFolder(const std::string& dataFolder, const std::string& name);

// One line per target, fields separated by tabs; tabs, line ends and
// backslashes inside texts escaped.
std::string FormatForwardState(const ForwardState& state);
// False for a text that is not such a file; lines it cannot read are skipped.
bool ParseForwardState(std::string_view text, ForwardState& out);

// Reads the state file; false when there is none or it cannot be read.
bool ReadForwardState(const std::string& dataFolder, ForwardState& out);

// The engine rewrites the state at least every few seconds while it runs;
// an older one tells of an engine that stopped.
bool StateIsFresh(const ForwardState& state, int64_t now);

// A target's state as the window shows it: "Connected", "Not connected: why",
// "Waiting for the engine" when the engine has not reported it (yet).
std::string TargetStateText(const TargetStatus* status, bool fresh);

// The home page's forwarding line for the configured targets and the
// engine's last report (null: none).
std::string ForwardingSummary(const std::vector<ForwardSpec>& configured, const ForwardState* state,
                              int64_t now);

}  // namespace corvane::forward
