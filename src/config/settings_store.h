#pragma once

#include <memory>
#include <mutex>

#include "config/settings.h"

namespace corvane {

using SettingsSnapshot = std::shared_ptr<const CCorvaneDoc>;

// Holds the settings every thread reads. A save or a reload swaps the whole
// object, so a reader keeps a consistent snapshot for as long as it holds it.
class SettingsStore {
public:
    SettingsStore() : current_(std::make_shared<const CCorvaneDoc>()) {}
    explicit SettingsStore(CCorvaneDoc doc)
        : current_(std::make_shared<const CCorvaneDoc>(std::move(doc))) {}

    SettingsSnapshot Get() const {
        std::lock_guard lock(mutex_);
        return current_;
    }
    void Replace(CCorvaneDoc doc) {
        auto next = std::make_shared<const CCorvaneDoc>(std::move(doc));
        std::lock_guard lock(mutex_);
        current_ = std::move(next);
    }

private:
    mutable std::mutex mutex_;
    SettingsSnapshot current_;
};

}  // namespace corvane
