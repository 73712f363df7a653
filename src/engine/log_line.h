#pragma once

#include <string>
#include <string_view>

#include "engine/event_record.h"

namespace corvane {

// One stored line: time, priority, host and message joined by ",", ending in
// CR CR LF. The message may hold commas, the other three never do.
inline constexpr std::string_view kLogLineEnd = "\r\r\n";

// The four fields of a line, viewing the bytes they were split from.
struct LogLineView {
    std::string_view time;
    std::string_view priority;
    std::string_view host;
    std::string_view message;
};

// Splits a line that may end in CR CR LF, CR LF, LF or nothing. A field whose
// comma is missing stays empty and the rest of the line is the message; the
// message ends at the first CR or LF.
LogLineView SplitLogLine(std::string_view line);
// The same split, copied into an event.
EventRecord ParseLogLine(std::string_view line);

inline LogLineView ViewOf(const EventRecord& ev) {
    return {ev.time, ev.priority, ev.host, ev.message};
}

// Adds the four fields joined by "," (the line without its line end) to `out`.
void AppendEventFields(std::string& out, const LogLineView& fields);
inline void AppendEventFields(std::string& out, const EventRecord& ev) {
    AppendEventFields(out, ViewOf(ev));
}
// Adds the whole line, its line end included, to `out`.
void AppendLogLine(std::string& out, const LogLineView& fields);
inline void AppendLogLine(std::string& out, const EventRecord& ev) {
    AppendLogLine(out, ViewOf(ev));
}
// The line as it stands on disk.
std::string FormatLogLine(const EventRecord& ev);

}  // namespace corvane
