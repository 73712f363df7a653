#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "engine/event_record.h"
#include "engine/log_store.h"

namespace corvane {

// The engine's lines on their way to the daily files: gathered per file so
// each file gets one append per batch, and kept (up to a bound) while a file
// cannot take them, so the intake never waits for a file's lock and a short
// spell of a full disk loses nothing.
class LogBatch {
public:
    // Lines kept at most; beyond it new events are dropped and counted.
    static constexpr size_t kMaxPendingBytes = 64 << 20;

    void Add(std::time_t received, const EventRecord& record);
    bool empty() const { return files_.empty(); }

    // Appends what is gathered without waiting for a lock. Lines of a file
    // whose lock is held stay for the next Flush; lines a failing file did
    // not take are tried again after a pause.
    void Flush(const std::string& folder);
    // At the end: waits up to waitMs for held locks; what still cannot be
    // written is dropped and counted. True when every line was written.
    bool FlushAtEnd(const std::string& folder, int waitMs);

    // Lines wait for a lock to come free (the caller comes back soon).
    bool waiting() const { return !files_.empty() && !failing_; }
    // A file refused its lines at the last try; LastError() says why.
    bool failing() const { return failing_; }
    const std::string& LastError() const { return error_; }
    // Events dropped since the last call.
    uint64_t TakeDropped();

private:
    using Clock = std::chrono::steady_clock;
    const std::string& FileName(std::time_t t);
    // Tries every file once; false when one failed.
    bool TryAll(const std::string& folder);

    std::vector<std::pair<std::string, std::string>> files_;  // name, lines
    size_t pendingBytes_ = 0;
    uint64_t dropped_ = 0;
    bool failing_ = false;
    Clock::time_point retryAt_{};
    std::string error_;
    logstore::Appender appender_;
    std::time_t lastTime_ = -1;
    std::string lastName_;
};

}  // namespace corvane
