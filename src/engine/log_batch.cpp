/*
 * Add formats each event onto the text of the daily file named by its received time, counting
 * pending bytes against kMaxPendingBytes. Flush runs TryAll unless a pause after a failure is
 * still on. TryAll appends each file without blocking, removes files that took everything, and
 * keeps the part not taken. FlushAtEnd repeats TryAll until no file is left or time runs out, and
 * counts what remains as dropped.
 */
#include "engine/log_batch.h"

#include <thread>

#include "engine/log_line.h"
#include "engine/log_store.h"
#include "platform/paths.h"

namespace corvane {

namespace {
// A file that failed is tried again after this pause, not at every batch.
constexpr auto kRetryPause = std::chrono::seconds(1);
}  // namespace

// Only one name is cached, so times alternating between two seconds recompute it each time.
const std::string& LogBatch::FileName(std::time_t t) {
    // The local date changes at most once per second.
    if (t != lastTime_) {
        lastTime_ = t;
        lastName_ = DailyLogFileName(t);
    }
    return lastName_;
}

void LogBatch::Add(std::time_t received, const EventRecord& record) {
    // A line is refused only once the bound is reached, so the total may pass it by one line.
    if (pendingBytes_ >= kMaxPendingBytes) {
        ++dropped_;
        return;
    }
    const std::string& name = FileName(received);
    std::string* lines = nullptr;
    for (auto& [file, text] : files_) {
        if (file == name) lines = &text;
    }
    // A name not yet present is added at the end, keeping first-seen order.
    if (!lines) lines = &files_.emplace_back(name, std::string()).second;
    const size_t before = lines->size();
    AppendLogLine(*lines, record);
    // Only the bytes this call appended are counted.
    pendingBytes_ += lines->size() - before;
}

uint64_t LogBatch::TakeDropped() {
    const uint64_t n = dropped_;
    dropped_ = 0;
    return n;
}

bool LogBatch::TryAll(const std::string& folder) {
    bool allWell = true;
    for (auto it = files_.begin(); it != files_.end();) {
        std::string& lines = it->second;
        size_t written = 0;
        const auto outcome =
            appender_.TryAppend(platform::JoinPath(folder, it->first), lines, false, &written);
        pendingBytes_ -= written;
        if (outcome == logstore::AppendOutcome::Written) {
            it = files_.erase(it);
            continue;
        }
        if (outcome == logstore::AppendOutcome::Failed) {
            allWell = false;
            error_ = appender_.LastError();
        }
        lines.erase(0, written);
        ++it;
    }
    // With nothing pending, the count is reset to zero.
    if (files_.empty()) pendingBytes_ = 0;
    return allWell;
}

void LogBatch::Flush(const std::string& folder) {
    if (files_.empty()) return;
    const Clock::time_point now = Clock::now();
    // Example: a failure at t skips every Flush until t + 1 s.
    if (failing_ && now < retryAt_) return;
    failing_ = !TryAll(folder);
    if (failing_) retryAt_ = now + kRetryPause;
}

bool LogBatch::FlushAtEnd(const std::string& folder, int waitMs) {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(waitMs);
    while (!files_.empty()) {
        failing_ = !TryAll(folder);
        if (files_.empty() || Clock::now() >= until) break;
        // 100 ms between tries after a failure, 2 ms while only a lock is held.
        std::this_thread::sleep_for(failing_ ? std::chrono::milliseconds(100)
                                             : std::chrono::milliseconds(2));
    }
    const bool all = files_.empty();
    for (const auto& [file, lines] : files_) {
        // Each newline left unwritten counts as one dropped event.
        for (char c : lines) dropped_ += c == '\n';
    }
    files_.clear();
    pendingBytes_ = 0;
    return all;
}

}  // namespace corvane
