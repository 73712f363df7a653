/*
 * SplitLogLine cuts a stored line into time, priority and host at its first three commas, and the
 * message after them at its first CR or LF. ParseLogLine copies these views into an EventRecord.
 * The Append functions write the fields back in the same order with commas, and AppendLogLine adds
 * kLogLineEnd, so the format and the split mirror each other.
 */
#include "engine/log_line.h"

#include <cstring>

namespace corvane {
namespace {

// The message up to its first CR or LF; memchr keeps long messages cheap.
std::string_view CutAtLineEnd(std::string_view rest) {
    // The CR cut runs first and the LF search stays within what is left. Example: "a\nb\rc"
    // becomes "a\nb" and then "a".
    if (const void* cr = std::memchr(rest.data(), '\r', rest.size())) {
        rest = rest.substr(0, static_cast<const char*>(cr) - rest.data());
    }
    if (const void* lf = std::memchr(rest.data(), '\n', rest.size())) {
        rest = rest.substr(0, static_cast<const char*>(lf) - rest.data());
    }
    return rest;
}

}  // namespace

LogLineView SplitLogLine(std::string_view line) {
    LogLineView view;
    std::string_view* fields[3] = {&view.time, &view.priority, &view.host};
    size_t pos = 0;
    for (std::string_view* field : fields) {
        const size_t comma = line.find(',', pos);
        // With fewer than three commas, the later fields stay empty. Example: "x,y" gives time "x"
        // and message "y".
        if (comma == std::string_view::npos) break;
        *field = line.substr(pos, comma - pos);
        pos = comma + 1;
    }
    // Commas after the third stay in the message: "t,p,h,a,b" gives message "a,b".
    view.message = CutAtLineEnd(line.substr(pos));
    return view;
}

EventRecord ParseLogLine(std::string_view line) {
    const LogLineView view = SplitLogLine(line);
    return EventRecord{std::string(view.time), std::string(view.priority), std::string(view.host),
                       std::string(view.message)};
}

void AppendEventFields(std::string& out, const LogLineView& fields) {
    // The extra reserve covers at least the three commas.
    out.reserve(out.size() + fields.time.size() + fields.priority.size() + fields.host.size() +
                fields.message.size() + 6);
    out += fields.time;
    out += ',';
    out += fields.priority;
    out += ',';
    out += fields.host;
    out += ',';
    out += fields.message;
}

void AppendLogLine(std::string& out, const LogLineView& fields) {
    AppendEventFields(out, fields);
    out += kLogLineEnd;
}

std::string FormatLogLine(const EventRecord& ev) {
    std::string line;
    AppendLogLine(line, ev);
    return line;
}

}  // namespace corvane
