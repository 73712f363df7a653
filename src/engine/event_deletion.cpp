/*
 * Removes chosen events from log files. Exact events are matched by a per-line count, and whole
 * groups through a predicate. Each file is rewritten through the log store, and the result lists
 * only what actually left the disk.
 */
#include "engine/event_deletion.h"

#include <unordered_map>

#include "engine/log_line.h"
#include "engine/log_store.h"

namespace corvane {
namespace {

std::string LineKey(const EventRecord& ev) {
    // Builds the text of a stored line from the record so it can be compared with raw file lines.
    std::string key;
    AppendEventFields(key, ev);
    return key;
}

}  // namespace

StoredEventDeletion DeleteStoredEvents(const std::vector<std::string>& files,
                                       const StoredEventSelection& selection) {
    StoredEventDeletion result;
    // A count per exact line: selecting one of two equal rows removes one line.
    std::unordered_map<std::string, int> counts;
    size_t pending = 0;
    for (const auto& ev : selection.events) {
        ++counts[LineKey(ev)];
        ++pending;
    }
    // With no exact events and no predicate there is nothing to remove and no file is touched.
    if (pending == 0 && !selection.matchAll) return result;

    std::string key;
    for (const auto& path : files) {
        // Once every exact event has been found and no predicate is set, the remaining files are
        // left alone.
        if (pending == 0 && !selection.matchAll) break;
        std::vector<EventRecord> dropped;
        std::vector<std::string> counted;  // keys lowered in this file, to undo on failure
        logstore::RewriteOptions options;
        options.reformat = true;
        auto rewrite = logstore::Rewrite(
            path,
            [&](std::string_view line) {
                // Exact matches are tried first; a line consumed by a count is not also offered to
                // the predicate.
                if (pending > 0) {
                    key.assign(line);
                    auto it = counts.find(key);
                    if (it != counts.end() && it->second > 0) {
                        --it->second;
                        --pending;
                        counted.push_back(key);
                        dropped.push_back(ParseLogLine(line));
                        // Returning false drops the line from the rewritten file.
                        return false;
                    }
                }
                if (selection.matchAll) {
                    EventRecord ev = ParseLogLine(line);
                    if (selection.matchAll(ev)) {
                        dropped.push_back(std::move(ev));
                        return false;
                    }
                }
                return true;
            },
            options);
        if (!rewrite.ok) {
            // The counts this file consumed are restored, so the same events can still match lines
            // in later files.
            for (const auto& k : counted) {
                ++counts[k];
                ++pending;
            }
            // A file that vanished or cannot be read had nothing to give up.
            if (!dropped.empty()) result.failedFiles.push_back(path);
            continue;
        }
        for (auto& ev : dropped) result.removed.push_back(std::move(ev));
    }
    return result;
}

}  // namespace corvane
