/*
 * Turns stored log lines into export rows and walks the stored lines. ExportRowMaker splits a
 * line, trims the message and formats its time, reusing the last text while the time repeats.
 * ForEachStoredLine feeds each line of each log file to a callback.
 */
#include "export/export_row.h"

#include "config/date_format.h"
#include "engine/event_record.h"
#include "engine/log_line.h"
#include "engine/log_store.h"

namespace corvane {

size_t ExportRowHash::operator()(const ExportRow& row) const noexcept {
    std::hash<std::string_view> h;
    // Starts from the date text and mixes in priority, host and message in that order, so equal
    // rows hash equal.
    size_t seed = h(row.occurrence);
    for (const std::string* field : {&row.priority, &row.host, &row.message}) {
        seed ^= h(*field) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
}

void ExportRowMaker::Make(std::string_view line, ExportRow& row) {
    const LogLineView fields = SplitLogLine(line);
    std::string_view message = fields.message;
    // Trims trailing spaces and the controls from tab to carriage return.
    while (!message.empty() &&
           (message.back() == ' ' || (message.back() >= '\t' && message.back() <= '\r'))) {
        message.remove_suffix(1);
    }

    int64_t time = ParseEventTime(fields.time);
    // Three lines in the same second format the date once; haveLast_ makes the first line format
    // too.
    if (!haveLast_ || time != lastTime_) {
        lastText_ = FormatDisplayDate(time, format_);
        lastTime_ = time;
        haveLast_ = true;
    }
    row.occurrence = lastText_;
    row.priority.assign(fields.priority);
    row.host.assign(fields.host);
    row.message.assign(message);
}

bool ForEachStoredLine(const std::string& dataFolder,
                       const std::function<bool(std::string_view line)>& fn) {
    for (const std::string& path : logstore::ListLogFiles(dataFolder)) {
        logstore::LineReader reader;
        if (!reader.Open(path)) continue;  // unreadable files are skipped
        std::string_view line;
        while (reader.Next(line)) {
            // Empty lines never reach fn; false comes only when fn stops the walk.
            if (!line.empty() && !fn(line)) return false;
        }
    }
    return true;
}

}  // namespace corvane
