#include "engine/maintenance.h"

#include "engine/event_record.h"
#include "engine/log_store.h"

namespace corvane {
namespace {

// The stored age is unsigned: 0 switches the class off, anything else is a limit.
uint32_t AgeLimit(int age) {
    return static_cast<uint32_t>(age);
}

bool UnitKnown(int unit) {
    return unit >= kUnitMinutes && unit <= kUnitDays;
}

// The first two fields of a stored line, without copying it.
void SplitTimeAndPriority(std::string_view line, std::string_view& time,
                          std::string_view& priority) {
    size_t first = line.find(',');
    if (first == std::string_view::npos) {
        time = {};
        priority = {};
        return;
    }
    time = line.substr(0, first);
    size_t second = line.find(',', first + 1);
    if (second == std::string_view::npos) {
        priority = {};
        return;
    }
    priority = line.substr(first + 1, second - first - 1);
}

size_t CountLines(std::string_view data) {
    size_t lines = 0;
    logstore::ForEachLine(data, [&](std::string_view) { ++lines; });
    return lines;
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
    std::vector<std::string> deletes;
    std::string data;
    for (const std::string& path : logstore::ListLogFiles(dataFolder)) {
        if (cancel && cancel->load()) break;
        // A cheap look under the shared lock first: most passes find nothing to
        // drop, and the rewrite below decides again under the exclusive lock.
        if (!logstore::ReadAll(path, data)) continue;
        bool anyExpired = false;
        logstore::ForEachLine(data, [&](std::string_view line) {
            if (anyExpired) return;
            std::string_view time, priority;
            SplitTimeAndPriority(line, time, priority);
            anyExpired = IsExpired(time, priority, now, rules);
        });
        if (!anyExpired) {
            total.linesKept += CountLines(data);
            continue;
        }
        deletes.clear();
        auto keep = [&](std::string_view line) {
            std::string_view time, priority;
            SplitTimeAndPriority(line, time, priority);
            if (!IsExpired(time, priority, now, rules)) return true;
            deletes.push_back(FormatMonitorMessage(MonitorKind::Delete, ParseLogLine(line)));
            return false;
        };
        logstore::RewriteResult result = logstore::Rewrite(path, keep, {.reformat = true});
        if (!result.ok) continue;  // the file keeps every line, so no "Delete:" goes out
        total.linesKept += result.kept;
        if (result.removed == 0) continue;
        ++total.filesChanged;
        total.linesRemoved += result.removed;
        if (monitor) {
            for (const std::string& message : deletes) monitor->Send(message);
        }
    }
    return total;
}

// Collects the worker's messages for the engine thread.
class CRemovalSchedule::QueueSink : public IMonitorSink {
public:
    explicit QueueSink(CRemovalSchedule& owner) : owner_(owner) {}
    void Send(std::string_view message) override {
        std::lock_guard lock(owner_.queueMutex_);
        owner_.queue_.emplace_back(message);
    }

private:
    CRemovalSchedule& owner_;
};

CRemovalSchedule::CRemovalSchedule(std::string dataFolder) : dataFolder_(std::move(dataFolder)) {}

CRemovalSchedule::~CRemovalSchedule() {
    cancel_ = true;
    if (worker_.joinable()) worker_.join();
}

void CRemovalSchedule::Flush(IMonitorSink& monitor) {
    std::vector<std::string> pending;
    {
        std::lock_guard lock(queueMutex_);
        if (queue_.empty()) return;
        pending.swap(queue_);
    }
    for (const std::string& message : pending) monitor.Send(message);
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
        QueueSink sink(*this);
        RemoveExpiredEvents(dataFolder_, rules, now, &sink, &cancel_);
        running_ = false;
    });
}

void CRemovalSchedule::WaitForPass() {
    if (worker_.joinable()) worker_.join();
}

}  // namespace corvane
