#pragma once

#include <vector>

#include "config/alert_settings.h"
#include "config/forward_settings.h"
#include "config/listen_settings.h"

namespace corvane {

// Every setting of corvane.toml, the settings beyond the archive. Default
// values stand for an absent file. Each field is one section of the file,
// read and written by its own file (config/toml_sections.cpp lists them).
struct TomlSettings {
    std::vector<ListenSpec> listen;           // [[listen]]; empty runs DefaultListener()
    std::vector<SilentHostRule> silentHosts;  // [[silent_host]]
    std::vector<ThresholdRule> thresholds;    // [[threshold]]
    std::vector<ActionLimit> actionLimits;    // [[action_limit]]
    std::vector<ForwardSpec> forward;         // [[forward]]

    bool operator==(const TomlSettings&) const = default;
};

}  // namespace corvane
