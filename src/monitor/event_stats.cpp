/*
 * Passes each list change to both the hosts table and the per-minute buckets, then moves the
 * version on so views know to redraw.
 */
#include "monitor/event_stats.h"

namespace corvane {

void EventStats::RowAdded(const EventRowView& row) {
    hosts_.Add(row);
    buckets_.Add(row.time, row.severity, +1);
    ++version_;
}

void EventStats::RowRemoved(const EventRowView& row) {
    hosts_.Remove(row);
    buckets_.Add(row.time, row.severity, -1);
    ++version_;
}

void EventStats::RowsCleared() {
    hosts_.Clear();
    buckets_.Clear();
    ++version_;
}

}  // namespace corvane
