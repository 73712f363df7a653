#include "engine/maintenance.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "engine/event_record.h"
#include "engine/log_line.h"
#include "engine/log_store.h"
#include "engine/monitor_text.h"
#include "engine/record_spill.h"
#include "platform/thread_priority.h"

namespace corvane {
namespace {

// The stored age is unsigned: 0 switches the class off, anything else is a limit.
uint32_t AgeLimit(int age) {
    return static_cast<uint32_t>(age);
}

bool UnitKnown(int unit) {
    return unit >= kUnitMinutes && unit <= kUnitDays;
}

}  // namespace

RemovalRules RemovalRules::From(const CCorvaneDoc& settings) {
    return RemovalRules{settings.removalAge, settings.removalUnit};
}

bool RemovalRules::AnyActive() const {
    for (int i = 0; i < kSeverityClassCount; ++i) {
        if (AgeLimit(age[i]) != 0 && UnitKnown(unit[i])) return true;
    }
    return false;
}

bool IsExpired(std::string_view time, std::string_view priority, int64_t now,
               const RemovalRules& rules) {
    // Times are read in 64 bits so lines written after 2038 keep their age.
    int64_t stored = ParseEventTime(time);
    int64_t age;
    if (__builtin_sub_overflow(now, stored, &age)) age = stored < 0 ? INT64_MAX : INT64_MIN;

    for (int i = 0; i < kSeverityClassCount; ++i) {
        uint64_t limit = AgeLimit(rules.age[i]);
        if (limit == 0 || priority.find(SeverityClassWords[i]) == std::string_view::npos) {
            continue;
        }
        int64_t quotient;
        switch (rules.unit[i]) {
            case kUnitMinutes:
                quotient = age / 60;
                break;
            case kUnitHours:
                quotient = age / 3600;
                break;
            case kUnitDays:
                quotient = age / 3600;
                limit *= 24;  // in 64 bits, so a large day count cannot wrap
                break;
            default:
                continue;
        }
        if (quotient >= 0 && static_cast<uint64_t>(quotient) >= limit) return true;
    }
    return false;
}

bool IsExpired(std::string_view time, std::string_view priority, int64_t now,
               const CCorvaneDoc& settings) {
    return IsExpired(time, priority, now, RemovalRules::From(settings));
}

std::optional<int64_t> RemovalInterval(const RemovalRules& rules) {
    if (!rules.AnyActive()) return std::nullopt;
    // Every class's unit counts, also where the age is 0.
    auto any = [&](int unit) {
        for (int u : rules.unit) {
            if (u == unit) return true;
        }
        return false;
    };
    if (any(kUnitMinutes)) return 60;
    if (any(kUnitHours)) return 3600;
    return 86400;  // AnyActive guarantees some unit is days here
}

RemovalResult RemoveExpiredEvents(const std::string& dataFolder, const RemovalRules& rules,
                                  int64_t now, IMonitorSink* monitor,
                                  const std::atomic<bool>* cancel) {
    RemovalResult total;
    // The removed lines wait here until their file is rewritten.
    RecordSpill removed(dataFolder);
    for (const std::string& path : logstore::ListLogFiles(dataFolder)) {
        if (cancel && cancel->load()) break;
        removed.Clear();
        auto keep = [&](std::string_view line) {
            const LogLineView fields = SplitLogLine(line);
            if (!IsExpired(fields.time, fields.priority, now, rules)) return true;
            if (monitor) removed.Add(line);
            return false;
        };
        logstore::RewriteResult result = logstore::Rewrite(path, keep, {.reformat = true});
        if (!result.ok) {
            // The file keeps every line, so no "Delete:" goes out for it.
            if (result.removed > 0) total.errors.push_back(result.error);
            continue;
        }
        total.linesKept += result.kept;
        if (result.removed == 0) continue;
        ++total.filesChanged;
        total.linesRemoved += result.removed;
        if (monitor) {
            removed.ForEach([&](std::string_view line) {
                monitor->Send(FormatMonitorMessage(MonitorKind::Delete, ParseLogLine(line)));
            });
        }
    }
    return total;
}

// Collects the worker's messages for the engine thread; the worker waits
// while the queue is full, so a large removal never piles up in memory.
class CRemovalSchedule::QueueSink : public IMonitorSink {
public:
    explicit QueueSink(CRemovalSchedule& owner) : owner_(owner) {}
    void Send(std::string_view message) override {
        std::unique_lock lock(owner_.queueMutex_);
        owner_.queueRoom_.wait(
            lock, [&] { return owner_.queue_.size() < kQueueLimit || owner_.cancel_.load(); });
        if (owner_.cancel_) return;
        owner_.queue_.emplace_back(message);
    }

private:
    CRemovalSchedule& owner_;
};

CRemovalSchedule::CRemovalSchedule(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {}

CRemovalSchedule::~CRemovalSchedule() {
    {
        std::lock_guard lock(queueMutex_);
        cancel_ = true;
    }
    queueRoom_.notify_all();
    if (worker_.joinable()) worker_.join();
}

bool CRemovalSchedule::HasMoreWork() const {
    std::lock_guard lock(queueMutex_);
    return !queue_.empty();
}

void CRemovalSchedule::Flush(IMonitorSink& monitor) {
    std::deque<std::string> slice;
    {
        std::lock_guard lock(queueMutex_);
        if (queue_.empty()) return;
        // A slice per pass, so the engine gets back to its datagrams soon.
        const size_t n = std::min(queue_.size(), kSendsPerPass);
        slice.assign(std::make_move_iterator(queue_.begin()),
                     std::make_move_iterator(queue_.begin() + static_cast<long>(n)));
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<long>(n));
    }
    queueRoom_.notify_all();
    for (const std::string& message : slice) monitor.Send(message);
}

void CRemovalSchedule::OnPass(int64_t now, const CCorvaneDoc& settings, IMonitorSink& monitor) {
    Flush(monitor);
    if (running_) return;  // the running pass finishes first; the next one is due after it

    RemovalRules rules = RemovalRules::From(settings);
    std::optional<int64_t> interval = RemovalInterval(rules);
    if (!interval) return;
    // A clock set back makes the pass due at once instead of stopping it until
    // the clock has caught up again.
    if (now - lastRemovalTime_ < *interval && now >= lastRemovalTime_) return;
    lastRemovalTime_ = now;

    if (worker_.joinable()) worker_.join();  // it has finished: running_ is false
    running_ = true;
    worker_ = std::thread([this, rules, now] {
        platform::LowerCurrentThreadPriority();  // the pass yields the CPU to intake
        QueueSink sink(*this);
        const RemovalResult result = RemoveExpiredEvents(dataFolder_, rules, now, &sink, &cancel_);
        for (const std::string& error : result.errors) {
            std::fprintf(stderr, "corvane: the removal pass kept expired events: %s\n",
                         error.c_str());
        }
        running_ = false;
    });
}

void CRemovalSchedule::WaitForPass() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace corvane
