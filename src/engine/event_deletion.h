#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/event_record.h"

namespace corvane {

// What to take out of the log files.
struct StoredEventSelection {
    // Exact events, compared by their four raw fields. Each one removes one
    // stored line: the first match in file order, files in the order given.
    // Two equal entries remove two equal lines.
    std::vector<EventRecord> events;
    // When set, every stored line whose fields it accepts goes too (whole
    // report groups: all events of a host, a message, ...).
    std::function<bool(const EventRecord&)> matchAll;
};

struct StoredEventDeletion {
    std::vector<EventRecord> removed;      // in file and line order
    std::vector<std::string> failedFiles;  // not rewritten; their lines stay
};

// Removes the selected events from the given log files under the log-file
// lock (logstore::Rewrite). Only files that lose a line are rewritten; their
// kept lines are re-formed from their four fields. Callers lower their
// counters and lists by what `removed` reports, which holds only lines
// really gone from disk.
StoredEventDeletion DeleteStoredEvents(const std::vector<std::string>& files,
                                       const StoredEventSelection& selection);

// Told by a page after it removed stored events, so the window can lower the
// severity counters and drop the matching rows of the events list.
class IStoredEventsListener {
public:
    virtual ~IStoredEventsListener() = default;
    virtual void OnStoredEventsDeleted(const std::vector<EventRecord>& removed) = 0;
};

}  // namespace corvane
