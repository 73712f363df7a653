#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "base/result.h"
#include "monitor/event_rows.h"
#include "monitor/text_search.h"

namespace re2 {
class RE2;
}

namespace corvane {

enum class SeverityRule { Any, AtLeast, Only };
enum class TimeRange { Any, LastHour, LastDay, LastWeek, Custom };

// What the filter bar of the events list asks for. Every part that is set
// must match; an empty query shows every event.
struct EventQuery {
    std::string text;    // searched in the priority, host and message texts
    bool regex = false;  // text is a regular expression (RE2 syntax)
    SeverityRule severityRule = SeverityRule::Any;
    // AtLeast: this class or a worse one (Unknown never counts as worse).
    SeverityClass severity = SeverityClass::Unknown;
    std::string facility;  // facility word, empty for any
    std::string host;      // host text, ASCII case ignored; empty for any
    TimeRange range = TimeRange::Any;
    int64_t from = 0, to = 0;  // Custom: event times from..to, both included

    bool IsEmpty() const;
    bool operator==(const EventQuery&) const = default;
};

// A query ready to test rows. Relative time ranges are anchored at the
// moment it is compiled: later events always fall inside them.
class EventMatcher {
public:
    // Fails with the reason when the regular expression does not compile.
    static Result<std::shared_ptr<const EventMatcher>> Compile(const EventQuery& query,
                                                               int64_t now);
    ~EventMatcher();

    bool Matches(const EventRowView& row) const;
    bool MatchesAll() const { return all_; }

private:
    EventMatcher() = default;
    bool TextMatches(const EventRowView& row) const;

    bool all_ = false;
    SeverityRule severityRule_ = SeverityRule::Any;
    int severity_ = 0;
    std::string facility_;
    std::string host_;
    int64_t from_ = std::numeric_limits<int64_t>::min();
    int64_t to_ = std::numeric_limits<int64_t>::max();
    FoldedSearch search_;
    std::unique_ptr<re2::RE2> regex_;
};

}  // namespace corvane
