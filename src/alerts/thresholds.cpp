/*
 * Counts events per threshold rule in sliding windows of per-second buckets and raises a warning
 * when a rule's count is reached. SetRules gives each distinct include filter one condition of a
 * ConditionIndex and records which rules use it. Count matches each event once against that index
 * and feeds the matching rules' counters; Sweep drops per-sender counters left idle.
 */
#include "alerts/thresholds.h"

#include <iterator>
#include <utility>

namespace corvane {

// Advances head_ past buckets older than `from` instead of erasing them one by one, and takes
// their events off total_.
void WindowCount::DropBefore(int64_t from) {
    while (head_ < seconds_.size() && seconds_[head_].first < from) {
        total_ -= seconds_[head_].second;
        ++head_;
    }
    // The dropped front is given back once it is half of the buffer.
    if (head_ > 16 && head_ * 2 > seconds_.size()) {
        seconds_.erase(seconds_.begin(), seconds_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
}

bool WindowCount::Add(int64_t time, int count, int64_t seconds) {
    // With seconds 300 and an alert at 1000, restUntil_ is 1300: an event at 1200 is ignored,
    // while one at 900 lies 400 before it and ends the rest.
    if (time < restUntil_) {
        // A clock set back by more than a window ends the rest at once.
        if (restUntil_ - time <= seconds) return false;
        restUntil_ = 0;
    }
    // Keeps the `seconds` newest seconds up to `time`: with seconds 60 and time 100, buckets 41 to
    // 100 stay.
    DropBefore(time - seconds + 1);
    // head_ < size means a live bucket exists, so back() is still inside the window; otherwise a
    // fresh bucket is added.
    if (head_ < seconds_.size() && seconds_.back().first == time) {
        ++seconds_.back().second;
    } else {
        seconds_.emplace_back(time, 1);
    }
    // A count of 1 or less fires on the first event.
    if (++total_ < count) return false;
    seconds_.clear();
    head_ = 0;
    total_ = 0;
    restUntil_ = time + seconds;
    return true;
}

bool WindowCount::Idle(int64_t now, int64_t seconds) {
    DropBefore(now - seconds + 1);
    return total_ == 0 && now >= restUntil_;
}

ThresholdWatch::ThresholdWatch(AlertClock clock) : clock_(clock) {}

void ThresholdWatch::SetRules(const std::vector<ThresholdRule>& rules,
                              const std::map<std::string, CFilterItem>& includeFilters,
                              std::vector<std::string>* missing) {
    rules_.clear();
    rulesOfFilter_.clear();
    std::vector<CFilterItem> conditions;
    std::map<std::string, size_t> conditionOf;
    for (const ThresholdRule& rule : rules) {
        const auto filter = includeFilters.find(rule.filter);
        if (filter == includeFilters.end()) {
            if (missing) missing->push_back(rule.filter);
            continue;
        }
        // Rules naming the same filter share one condition: rules on filters x, y, x give
        // conditions x, y and rulesOfFilter_ [[0, 2], [1]].
        auto [it, added] = conditionOf.emplace(rule.filter, conditions.size());
        if (added) {
            conditions.push_back(filter->second);
            rulesOfFilter_.emplace_back();
        }
        rulesOfFilter_[it->second].push_back(rules_.size());
        Rule r;
        r.rule = rule;
        r.seconds = clock_.Seconds(rule.minutes);
        rules_.push_back(std::move(r));
    }
    filters_ = ConditionIndex(conditions);
}

void ThresholdWatch::Count(const AcceptedEvent& event, int64_t time, std::vector<Alert>& out) {
    if (rules_.empty()) return;
    // The parsed address is reused while events come from one sender; the empty check also forces
    // a parse for an empty address, which would otherwise equal the initial lastAddress_.
    if (event.address != lastAddress_ || lastAddress_.empty()) {
        lastAddress_ = event.address;
        const auto parsed = IpAddress::Parse(event.address);
        lastAddressValue_ = parsed ? *parsed : IpAddress::FromV4(0xFFFFFFFFu);
    }
    const std::string& priority = event.record.priority;
    filters_.Match(lastAddressValue_, priority,
                   EventFields::Of(event.address, priority, event.record.message), matched_);
    for (uint32_t condition : matched_) {
        for (size_t index : rulesOfFilter_[condition]) {
            Rule& r = rules_[index];
            WindowCount* counter = &r.all;
            if (r.rule.perHost) {
                auto it = r.perHost.find(event.address);
                if (it == r.perHost.end()) {
                    // Only this rule skips the new sender; the loop goes on with the other matched
                    // rules.
                    if (r.perHost.size() >= kMaxHostsPerRule) {
                        ++refused_;
                        continue;
                    }
                    it = r.perHost.emplace(event.address, WindowCount()).first;
                }
                counter = &it->second;
            }
            if (counter->Add(time, r.rule.count, r.seconds)) {
                out.push_back({time, InternalLevel::Warning,
                               ThresholdMessage(r.rule.filter, r.rule.count, r.rule.minutes,
                                                r.rule.perHost ? event.address : "")});
            }
        }
    }
}

void ThresholdWatch::Sweep(int64_t now) {
    for (Rule& r : rules_) {
        // Called only to drop old buckets of the shared counter; the result is not needed because
        // that counter is never removed.
        r.all.Idle(now, r.seconds);
        for (auto it = r.perHost.begin(); it != r.perHost.end();) {
            it = it->second.Idle(now, r.seconds) ? r.perHost.erase(it) : std::next(it);
        }
    }
}

uint64_t ThresholdWatch::TakeRefused() {
    return std::exchange(refused_, 0);
}

}  // namespace corvane
