#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "config/settings_store.h"
#include "config/severity_class.h"
#include "engine/event_record.h"
#include "engine/exclude_tally.h"

namespace corvane {

// Events waiting for an alert, filled by the monitor reader, emptied by the
// popup consumer.
class PopupQueue {
public:
    // Bounded: past the limit the oldest waiting entry gives way.
    static constexpr size_t kLimit = 10000;
    void Push(EventRecord event) {
        std::lock_guard lock(mutex_);
        if (items_.size() >= kLimit) items_.pop_front();
        items_.push_back(std::move(event));
    }
    std::optional<EventRecord> Pop() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        EventRecord front = std::move(items_.front());
        items_.pop_front();
        return front;
    }
    size_t Size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    mutable std::mutex mutex_;
    std::deque<EventRecord> items_;
};

// Per-class event counts, updated from several threads.
using SeverityCounts = std::array<std::atomic<int>, kSeverityClassCount>;

// What the monitor channel reads and changes in its process besides the
// list: the class counters, the popups waiting for an alert, the settings
// that say whether alerts or sounds are on and the engine's last count of
// excluded events. The application object is one.
class MonitorContext {
public:
    PopupQueue popupQueue;
    SeverityCounts severityCounts{};
    SettingsStore settings;

    // What the engine last said its exclude filters dropped on a day.
    void SetExcluded(ExcludedCount excluded) {
        std::lock_guard lock(excludedMutex_);
        excluded_ = std::move(excluded);
    }
    uint64_t ExcludedOn(const std::string& day) const {
        std::lock_guard lock(excludedMutex_);
        return excluded_.day == day ? excluded_.count : 0;
    }

private:
    mutable std::mutex excludedMutex_;
    ExcludedCount excluded_;
};

}  // namespace corvane
