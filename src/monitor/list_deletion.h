#pragma once

#include <string>
#include <vector>

#include "engine/event_deletion.h"

namespace corvane {

struct ListDeletion {
    StoredEventDeletion stored;
    // Per selected event: true when its row leaves the list. A row stays only
    // when its line was not removed and a log file could not be rewritten, so
    // it may still be stored.
    std::vector<bool> dropRow;
};

// Removes the selected events of the events list from the log files of the
// data folder, one stored line per selected row, found by the four raw
// fields, and lowers nothing itself: callers lower the counters by
// stored.removed.
ListDeletion DeleteListedEvents(const std::string& dataFolder,
                                const std::vector<EventRecord>& selected);

}  // namespace corvane
