#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "alerts/alert_clock.h"
#include "alerts/condition_index.h"
#include "alerts/internal_event.h"
#include "config/alert_settings.h"
#include "engine/engine_hooks.h"

namespace corvane {

// Events of one rule (or one sender of a per-host rule) within the rule's
// window: counts per second, oldest first, so memory follows the seconds
// that had events, not the events.
class WindowCount {
public:
    // Adds one event at `time`; true when that makes `count` within
    // `seconds`. The count then starts again from nothing, and the rule
    // rests until the window has passed.
    bool Add(int64_t time, int count, int64_t seconds);
    // Nothing counted and not resting at `now`: the counter may go.
    bool Idle(int64_t now, int64_t seconds);

private:
    void DropBefore(int64_t from);

    std::vector<std::pair<int64_t, uint32_t>> seconds_;  // time, events
    size_t head_ = 0;
    int64_t total_ = 0;
    int64_t restUntil_ = 0;
};

// The [[threshold]] rules: counts the events that pass each rule's include
// filter and raises "FILTER: N events in T minutes" when a count is reached
// within the window, then rests for a window. Engine thread only.
class ThresholdWatch {
public:
    // Senders counted apart per rule at most; events of further senders
    // are not counted (and counted as refused).
    static constexpr size_t kMaxHostsPerRule = 100000;

    explicit ThresholdWatch(AlertClock clock = {});

    // The rules of a settings snapshot with the include filters they name.
    // A rule whose filter is not among them is left out; its filter's name
    // goes into `missing`.
    void SetRules(const std::vector<ThresholdRule>& rules,
                  const std::map<std::string, CFilterItem>& includeFilters,
                  std::vector<std::string>* missing = nullptr);
    bool Active() const { return !rules_.empty(); }

    void Count(const AcceptedEvent& event, int64_t time, std::vector<Alert>& out);
    // Forgets the counters of senders that have nothing left in their window.
    void Sweep(int64_t now);

    uint64_t TakeRefused();

private:
    struct Rule {
        ThresholdRule rule;
        int64_t seconds = 0;
        WindowCount all;
        std::unordered_map<std::string, WindowCount> perHost;
    };

    AlertClock clock_;
    std::vector<Rule> rules_;
    ConditionIndex filters_;                          // one condition per distinct filter
    std::vector<std::vector<size_t>> rulesOfFilter_;  // condition -> rules
    std::vector<uint32_t> matched_;
    std::string lastAddress_;
    IpAddress lastAddressValue_;
    uint64_t refused_ = 0;
};

}  // namespace corvane
