#pragma once

#include <string>

namespace corvane {

// Rules of corvane.toml that raise alerts no single event can give, and the
// flood control of actions. Times are in minutes; the engine's minute is 60
// seconds (tests may shorten it, see AlertClock).

// [[silent_host]]: a sender in `hosts` that was heard and then stays silent
// for `minutes` raises "no events from HOST for N minutes".
struct SilentHostRule {
    static constexpr int kMaxMinutes = 525600;  // a year

    std::string hosts = "*";  // an address, an IPv4 or IPv6 address/prefix, or "*"
    int minutes = 15;

    bool operator==(const SilentHostRule&) const = default;
};

// [[threshold]]: `count` events that pass the include filter `filter` within
// `minutes` (counted per sender with `perHost`) raise one event, then the
// rule rests for `minutes`.
struct ThresholdRule {
    static constexpr int kMaxCount = 1000000;

    std::string filter;
    int count = 20;
    int minutes = 5;
    bool perHost = false;

    bool operator==(const ThresholdRule&) const = default;
};

// [[action_limit]]: the action `action` runs at most `runs` times in
// `minutes` (per sender with `perHost`); what it holds back meanwhile goes
// out as one digest when the window ends.
struct ActionLimit {
    static constexpr int kMaxRuns = 1000000;

    std::string action;
    int runs = 1;
    int minutes = 10;
    bool perHost = false;

    bool operator==(const ActionLimit&) const = default;
};

}  // namespace corvane
