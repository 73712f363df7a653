#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "engine/engine_hooks.h"

namespace corvane {

// The per-class age rules: removalAge and removalUnit of the settings.
struct RemovalRules {
    std::array<int, kSeverityClassCount> age{};
    std::array<int, kSeverityClassCount> unit{};

    static RemovalRules From(const CCorvaneDoc& settings);
    // True when some class has an age above 0 and a unit of minutes, hours or days.
    bool AnyActive() const;
};

// True when a class word found in `priority` has a rule that the line's age
// reaches. `time` is the stored time text; a non-number counts as 1970. A
// time in the future never expires.
bool IsExpired(std::string_view time, std::string_view priority, int64_t now,
               const RemovalRules& rules);
bool IsExpired(std::string_view time, std::string_view priority, int64_t now,
               const CCorvaneDoc& settings);

// Seconds between removal passes: 60 when any unit is minutes, else 3600 when
// any is hours, else 86400 when any is days. Empty when no age is above 0 or
// no rule can remove anything, so the pass is not considered at all.
std::optional<int64_t> RemovalInterval(const RemovalRules& rules);

struct RemovalResult {
    size_t filesChanged = 0;
    size_t linesRemoved = 0;
    size_t linesKept = 0;
    std::vector<std::string> errors;  // files that kept expired lines, and why
};

// Drops the expired lines of every "*.log" file in the folder through the log
// store's rewrite, so events appended meanwhile are kept and appends wait only
// for its last step. Sends "Delete:" for each removed line once its file has
// been rewritten; memory stays bounded however many lines go. `cancel`, when
// given, stops the pass between files.
RemovalResult RemoveExpiredEvents(const std::string& dataFolder, const RemovalRules& rules,
                                  int64_t now, IMonitorSink* monitor,
                                  const std::atomic<bool>* cancel = nullptr);

// The removal schedule of the engine loop. A due pass runs on a worker
// thread so intake never waits for it; its "Delete:" messages are handed to
// the monitor from the engine thread, a slice at each of the next passes.
class CRemovalSchedule : public IPassTask {
public:
    explicit CRemovalSchedule(std::string dataFolder);
    ~CRemovalSchedule() override;  // stops a running pass between files and joins it
    CRemovalSchedule(const CRemovalSchedule&) = delete;
    CRemovalSchedule& operator=(const CRemovalSchedule&) = delete;

    void OnPass(int64_t now, const CCorvaneDoc& settings, IMonitorSink& monitor) override;
    bool HasMoreWork() const override;

    // Waits for a running pass to end; its messages go out at the next OnPass.
    void WaitForPass();

private:
    class QueueSink;
    void Flush(IMonitorSink& monitor);

    std::string dataFolder_;
    int64_t lastRemovalTime_ = 0;
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> cancel_{false};
    static constexpr size_t kQueueLimit = 8192;
    static constexpr size_t kSendsPerPass = 1024;
    mutable std::mutex queueMutex_;
    std::condition_variable queueRoom_;
    std::deque<std::string> queue_;
};

}  // namespace corvane
