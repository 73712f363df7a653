/*
 * Deletes the selected list events from the data folder's log files, then decides for each
 * selected event whether its row leaves the list.
 */
#include "monitor/list_deletion.h"

#include <unordered_map>

#include "engine/log_line.h"
#include "engine/log_store.h"

namespace corvane {

namespace {
std::string Key(const EventRecord& ev) {
    return FormatLogLine(ev);
}
}  // namespace

ListDeletion DeleteListedEvents(const std::string& dataFolder,
                                const std::vector<EventRecord>& selected) {
    ListDeletion out;
    out.stored = DeleteStoredEvents(logstore::ListLogFiles(dataFolder), {selected, {}});
    std::unordered_map<std::string, int> removed;
    // Removed lines are counted by their formatted log line, so each removed line settles one
    // selected event. If two equal events are selected but one line is removed, only the first is
    // matched here.
    for (const auto& ev : out.stored.removed) ++removed[Key(ev)];
    const bool someFailed = !out.stored.failedFiles.empty();
    out.dropRow.reserve(selected.size());
    for (const auto& ev : selected) {
        auto it = removed.find(Key(ev));
        if (it != removed.end() && it->second > 0) {
            --it->second;
            out.dropRow.push_back(true);
        } else {
            out.dropRow.push_back(!someFailed);
        }
    }
    return out;
}

}  // namespace corvane
