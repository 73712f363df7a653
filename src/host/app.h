#pragma once

#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "config/settings_store.h"
#include "engine/event_record.h"
#include "platform/stop_signal.h"

namespace corvane {

// Events waiting for an alert, filled by the monitor reader, emptied by the
// popup consumer.
class PopupQueue {
public:
    void Push(std::string monitorText) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(monitorText));
    }
    std::optional<std::string> Pop() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        std::string front = std::move(items_.front());
        items_.pop_front();
        return front;
    }
    size_t Size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    mutable std::mutex mutex_;
    std::deque<std::string> items_;
};

// Per-class event counts, updated from several threads.
using SeverityCounts = std::array<std::atomic<int>, kSeverityClassCount>;

// The application object: what every part of a process shares.
class CCorvaneApp {
public:
    CCorvaneApp();

    std::string version = CORVANE_VERSION;
    std::string dataFolder;
    std::string programFolder;
    std::atomic<int> serviceInstalled{0};
    PopupQueue popupQueue;
    SeverityCounts severityCounts{};
    SettingsStore settings;
    platform::StopSignal engineStop;   // stops the engine
    platform::StopSignal monitorStop;  // stops the monitor server, apart from the engine
};

}  // namespace corvane
