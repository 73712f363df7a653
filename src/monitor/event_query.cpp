/*
 * Turns a filter-bar query into a matcher whose fields and time bounds are fixed when it is
 * compiled. Each row is then tested field by field, with the cheap checks first and the text last.
 */
#include "monitor/event_query.h"

#include <re2/re2.h>

namespace corvane {

bool EventQuery::IsEmpty() const {
    return text.empty() && severityRule == SeverityRule::Any && facility.empty() && host.empty() &&
           range == TimeRange::Any;
}

EventMatcher::~EventMatcher() = default;

Result<std::shared_ptr<const EventMatcher>> EventMatcher::Compile(const EventQuery& query,
                                                                  int64_t now) {
    std::shared_ptr<EventMatcher> m(new EventMatcher);
    m->all_ = query.IsEmpty();
    m->severityRule_ = query.severityRule;
    m->severity_ = static_cast<int>(query.severity);
    m->facility_ = query.facility;
    m->host_ = query.host;
    switch (query.range) {
        case TimeRange::Any:
            break;
        case TimeRange::LastHour:
            m->from_ = now - 3600;
            break;
        case TimeRange::LastDay:
            m->from_ = now - 86400;
            break;
        case TimeRange::LastWeek:
            m->from_ = now - 7 * 86400;
            break;
        case TimeRange::Custom:
            // The relative ranges leave to_ at its maximum; only Custom sets an upper bound.
            m->from_ = query.from;
            m->to_ = query.to;
            break;
    }
    if (query.regex && !query.text.empty()) {
        RE2::Options options;
        options.set_case_sensitive(false);
        options.set_never_capture(true);
        options.set_log_errors(false);
        // RE2 runs in time linear in the text, so no pattern can hang the window.
        m->regex_ = std::make_unique<re2::RE2>(query.text, options);
        if (!m->regex_->ok()) return Fail(m->regex_->error());
    } else {
        // A regex query with empty text also lands here and gets a plain folded search.
        m->search_ = FoldedSearch(query.text);
    }
    return m;
}

bool EventMatcher::TextMatches(const EventRowView& row) const {
    if (regex_) {
        // Each field is tried on its own, so a pattern cannot match across priority, host and
        // message, and the time text is never searched.
        return RE2::PartialMatch(row.message, *regex_) || RE2::PartialMatch(row.host, *regex_) ||
               RE2::PartialMatch(row.priority, *regex_);
    }
    return search_.In(row.message) || search_.In(row.host) || search_.In(row.priority);
}

bool EventMatcher::Matches(const EventRowView& row) const {
    if (all_) return true;
    if (row.time < from_ || row.time > to_) return false;
    const int sev = static_cast<int>(row.severity);
    // Lower numbers are worse classes here: with severity_ 2 a row of class 3 fails, and Unknown
    // fails whatever its number.
    if (severityRule_ == SeverityRule::AtLeast &&
        (sev > severity_ || row.severity == SeverityClass::Unknown)) {
        return false;
    }
    if (severityRule_ == SeverityRule::Only && sev != severity_) return false;
    if (!facility_.empty() && FacilityText(row.priority) != facility_) return false;
    if (!host_.empty() && !EqualsFolded(row.host, host_)) return false;
    if (!regex_ && search_.Empty()) return true;
    return TextMatches(row);
}

}  // namespace corvane
