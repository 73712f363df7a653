#pragma once

#include <map>
#include <string>
#include <vector>

#include "config/settings.h"

namespace corvane {

// What the settings pages show of the alert rules and check before storing
// one; the pages hold no logic of their own.

// "10.0.0.0/24: no events for 15 minutes"
std::string DescribeSilentHostRule(const SilentHostRule& rule);
// "Failed logins: 20 events in 5 minutes, per host"
std::string DescribeThreshold(const ThresholdRule& rule);
// "at most 1 run per 10 minutes, per host"
std::string DescribeActionLimit(const ActionLimit& limit);

// Why `rule` cannot be stored among `rules` in place of the one at `self`
// (-1: as a new one); empty when it can.
std::string CheckSilentHostRule(const SilentHostRule& rule,
                                const std::vector<SilentHostRule>& rules, int self);

// The limits of the actions page by action name, and back: Save stores the
// limits of the actions it keeps, in name order.
std::map<std::string, ActionLimit> LimitsByAction(const std::vector<ActionLimit>& limits);
std::vector<ActionLimit> LimitsToStore(const std::map<std::string, ActionLimit>& limits,
                                       const std::map<std::string, CActionItem>& actions);

}  // namespace corvane
