#pragma once

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "engine/event_record.h"
#include "engine/log_store.h"

namespace corvane {

// Lines of one batch gathered per daily file, so each file gets one append.
class LogBatch {
public:
    void Add(std::time_t received, const EventRecord& record);
    bool empty() const { return files_.empty(); }
    // Appends every gathered file under the log-file lock and empties the
    // batch. Returns the number of files that could not be written.
    int Flush(const std::string& folder);
    // Why the last failed file failed.
    const std::string& LastError() const { return appender_.LastError(); }

private:
    const std::string& FileName(std::time_t t);

    std::vector<std::pair<std::string, std::string>> files_;  // name, lines
    logstore::Appender appender_;
    std::time_t lastTime_ = -1;
    std::string lastName_;
};

}  // namespace corvane
