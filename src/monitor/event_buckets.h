#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/event_record.h"

namespace corvane {

using ClassCounts = std::array<int, kSeverityClassCount>;

// Events per minute of event time and severity class, kept current as
// events come and go, so charts of the last hour or week never walk the list.
class EventBuckets {
public:
    void Add(int64_t time, SeverityClass severity, int delta = 1);
    void Clear() { minutes_.clear(); }

    // `count` buckets of `seconds` each (a multiple of 60), oldest first; the
    // last one holds `now`.
    std::vector<ClassCounts> Series(int64_t now, int64_t seconds, int count) const;

private:
    std::unordered_map<int64_t, ClassCounts> minutes_;
};

// Whole minutes and hours before a time, rounded towards the past.
inline int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace corvane
