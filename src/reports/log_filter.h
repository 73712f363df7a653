#pragma once

#include <string>
#include <vector>

namespace corvane {

// The check marks of the report filter box: item 0 "All Logs", then one item
// per daily log name in alphabetical order, so daily logs read in date order.
class LogFilter {
public:
    static constexpr const char* kAllLogs = "All Logs";
    static constexpr const char* kMultipleLogs = "Multiple Logs";

    // Every name once (names equal ignoring case count once), all checked.
    void Reset(std::vector<std::string> logNames);

    size_t ItemCount() const { return names_.size() + 1; }
    std::string ItemText(size_t item) const { return item == 0 ? kAllLogs : names_.at(item - 1); }
    bool Checked(size_t item) const { return item == 0 ? allChecked_ : checked_.at(item - 1); }

    // A click on an item: flips its mark, then "All Logs" and the log items
    // follow each other.
    void Toggle(size_t item);

    // The closed box's face: "All Logs", "Multiple Logs", the one checked
    // name, or empty when nothing is checked.
    std::string Text() const;

    // Names of the checked logs, "All Logs" aside.
    std::vector<std::string> SelectedLogs() const;

private:
    std::vector<std::string> names_;
    std::vector<bool> checked_;
    bool allChecked_ = true;      // the mark on "All Logs"
    bool allLogsChecked_ = true;  // what the marks were last made to follow
};

}  // namespace corvane
