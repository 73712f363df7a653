#pragma once

#include <chrono>
#include <mutex>
#include <string>

namespace corvane {

// Writes a problem to stderr at most once a minute, telling how many were
// held back meanwhile: an action failing for every event of a flood must
// not flood the journal.
class ThrottledReport {
public:
    void operator()(const std::string& text);

private:
    std::mutex mutex_;
    std::chrono::steady_clock::time_point last_{};
    bool once_ = false;
    unsigned held_ = 0;
};

}  // namespace corvane
