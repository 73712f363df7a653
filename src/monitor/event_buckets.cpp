/*
 * Keeps counts per minute of event time and per severity class in a hash map, adding or taking
 * away as events come and go. Series sums those minutes into buckets of equal length, aligned to
 * whole multiples of the bucket length.
 */
#include "monitor/event_buckets.h"

namespace corvane {

void EventBuckets::Add(int64_t time, SeverityClass severity, int delta) {
    const int64_t minute = FloorDiv(time, 60);
    auto it = minutes_.find(minute);
    if (it == minutes_.end()) {
        // A removal for a minute with no counts does nothing, and a zero delta never creates an
        // entry.
        if (delta <= 0) return;
        it = minutes_.emplace(minute, ClassCounts{}).first;
    }
    int& n = it->second[static_cast<int>(severity)];
    n += delta;
    if (delta < 0) {
        bool empty = true;
        for (int c : it->second) empty = empty && c <= 0;
        // A minute whose classes are all at zero or below is dropped, so the map holds only
        // minutes that have events.
        if (empty) minutes_.erase(it);
    }
}

std::vector<ClassCounts> EventBuckets::Series(int64_t now, int64_t seconds, int count) const {
    std::vector<ClassCounts> out(static_cast<size_t>(count > 0 ? count : 0));
    const int64_t perBucket = seconds / 60 > 0 ? seconds / 60 : 1;
    // Example: now 7260 is minute 121; with seconds 3600 and count 24, perBucket is 60, lastBucket
    // is 2, and the range runs from minute -1260 up to 180.
    const int64_t lastBucket = FloorDiv(FloorDiv(now, 60), perBucket);
    const int64_t firstMinute = (lastBucket - count + 1) * perBucket;
    const int64_t endMinute = (lastBucket + 1) * perBucket;
    auto add = [&](int64_t minute, const ClassCounts& counts) {
        const int64_t b = (minute - firstMinute) / perBucket;
        for (int c = 0; c < kSeverityClassCount; ++c) out[static_cast<size_t>(b)][c] += counts[c];
    };
    // Walk whichever is smaller: the minutes of the range or the buckets held.
    if (static_cast<size_t>(endMinute - firstMinute) < minutes_.size()) {
        for (int64_t m = firstMinute; m < endMinute; ++m) {
            auto it = minutes_.find(m);
            if (it != minutes_.end()) add(m, it->second);
        }
    } else {
        for (const auto& [m, counts] : minutes_) {
            if (m >= firstMinute && m < endMinute) add(m, counts);
        }
    }
    return out;
}

}  // namespace corvane
