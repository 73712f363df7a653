/*
 * Keeps one check mark per log name plus the "All Logs" mark. Reset sorts the names and removes
 * duplicates, Toggle keeps the two kinds of mark in step, and Text and SelectedLogs read the
 * marks.
 */
#include "reports/log_filter.h"

#include <strings.h>

#include <algorithm>

namespace corvane {

void LogFilter::Reset(std::vector<std::string> logNames) {
    std::sort(logNames.begin(), logNames.end());
    names_.clear();
    for (auto& name : logNames) {
        // The sort is case-sensitive, so of "Log" and "log" the one sorted first is kept.
        bool seen = std::any_of(names_.begin(), names_.end(), [&](const std::string& n) {
            return ::strcasecmp(n.c_str(), name.c_str()) == 0;
        });
        if (!seen) names_.push_back(std::move(name));
    }
    checked_.assign(names_.size(), true);
    allChecked_ = allLogsChecked_ = true;
}

void LogFilter::Toggle(size_t item) {
    // Example with three logs, all checked: clicking item 2 leaves two checked, so "All Logs"
    // clears. Clicking item 0 then checks it, which differs from allLogsChecked_ and so checks
    // every log. Clicking it again clears them all.
    if (item == 0) {
        allChecked_ = !allChecked_;
    } else {
        // at() throws std::out_of_range for an item beyond the names.
        checked_.at(item - 1) = !checked_[item - 1];
    }
    if (allChecked_ != allLogsChecked_) {
        allLogsChecked_ = allChecked_;
        checked_.assign(names_.size(), allChecked_);
    }
    size_t n = static_cast<size_t>(std::count(checked_.begin(), checked_.end(), true));
    if (allLogsChecked_ && n < names_.size()) {
        allChecked_ = allLogsChecked_ = false;
    } else if (n == names_.size()) {
        allChecked_ = allLogsChecked_ = true;
    }
}

std::string LogFilter::Text() const {
    if (allLogsChecked_) return kAllLogs;
    std::string last;
    size_t n = 0;
    for (size_t i = 0; i < names_.size(); ++i) {
        if (checked_[i]) {
            ++n;
            last = names_[i];
        }
    }
    if (n > 1) return kMultipleLogs;
    // No checked log gives "".
    return n == 1 ? last : std::string();
}

std::vector<std::string> LogFilter::SelectedLogs() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < names_.size(); ++i) {
        if (checked_[i]) out.push_back(names_[i]);
    }
    return out;
}

}  // namespace corvane
