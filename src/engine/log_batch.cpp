#include "engine/log_batch.h"

#include "engine/log_store.h"
#include "platform/paths.h"

namespace corvane {

const std::string& LogBatch::FileName(std::time_t t) {
    // The local date changes at most once per second.
    if (t != lastTime_) {
        lastTime_ = t;
        lastName_ = DailyLogFileName(t);
    }
    return lastName_;
}

void LogBatch::Add(std::time_t received, const EventRecord& record) {
    const std::string& name = FileName(received);
    for (auto& [file, lines] : files_) {
        if (file == name) {
            AppendLogLine(lines, record);
            return;
        }
    }
    files_.emplace_back(name, std::string());
    AppendLogLine(files_.back().second, record);
}

int LogBatch::Flush(const std::string& folder) {
    int failed = 0;
    for (const auto& [file, lines] : files_) {
        if (!appender_.Append(platform::JoinPath(folder, file), lines)) ++failed;
    }
    files_.clear();
    return failed;
}

}  // namespace corvane
