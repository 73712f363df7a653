/*
 * Renders alert rules and action limits as short sentences and checks a silent-host rule against
 * the others. It also converts action limits between the stored list and the by-name map the
 * actions page edits.
 */
#include "alerts/rule_texts.h"

#include "config/host_range.h"

namespace corvane {

namespace {

std::string Count(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string DescribeSilentHostRule(const SilentHostRule& rule) {
    // The hosts text "*" is shown as "every host"; any other text is shown as written.
    return (rule.hosts == "*" ? std::string("every host") : rule.hosts) + ": no events for " +
           Count(rule.minutes, "minute", "minutes");
}

std::string DescribeThreshold(const ThresholdRule& rule) {
    return rule.filter + ": " + Count(rule.count, "event", "events") + " in " +
           Count(rule.minutes, "minute", "minutes") + (rule.perHost ? ", per host" : "");
}

std::string DescribeActionLimit(const ActionLimit& limit) {
    return "at most " + Count(limit.runs, "run", "runs") + " per " +
           Count(limit.minutes, "minute", "minutes") + (limit.perHost ? ", per host" : "");
}

std::string CheckSilentHostRule(const SilentHostRule& rule,
                                const std::vector<SilentHostRule>& rules, int self) {
    // Rules are compared as parsed ranges, not as text, so a clash is found whenever two texts
    // parse to equal ranges.
    const auto range = HostRange::Parse(rule.hosts);
    if (!range) {
        return "Hosts must be an address, an address/prefix such as 10.0.0.0/24 or "
               "2001:db8::/64, or * for every host.";
    }
    for (size_t i = 0; i < rules.size(); ++i) {
        // self skips the rule being edited; -1 matches no index, so a new rule is checked against
        // all of them.
        if (static_cast<int>(i) == self) continue;
        if (HostRange::Parse(rules[i].hosts) == range) {
            return "These hosts are watched already (" + rules[i].hosts +
                   "): change that rule instead.";
        }
    }
    return {};
}

std::map<std::string, ActionLimit> LimitsByAction(const std::vector<ActionLimit>& limits) {
    std::map<std::string, ActionLimit> out;
    // emplace keeps the first limit stored for a name, so later duplicates are dropped.
    for (const ActionLimit& limit : limits) out.emplace(limit.action, limit);
    return out;
}

std::vector<ActionLimit> LimitsToStore(const std::map<std::string, ActionLimit>& limits,
                                       const std::map<std::string, CActionItem>& actions) {
    std::vector<ActionLimit> out;
    for (const auto& [name, limit] : limits) {
        // Limits of actions no longer present are dropped. The stored name is taken from the map
        // key, and std::map iteration gives the list in ascending name order.
        if (!actions.count(name)) continue;
        ActionLimit stored = limit;
        stored.action = name;
        out.push_back(stored);
    }
    return out;
}

}  // namespace corvane
