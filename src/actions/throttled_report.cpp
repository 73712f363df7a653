/*
 * Rate-limits problem lines to stderr: the first call always prints, while later calls within a
 * minute of the last printed line only raise a held count, which the next printed line includes.
 */
#include "actions/throttled_report.h"

#include <cstdio>

namespace corvane {

void ThrottledReport::operator()(const std::string& text) {
    std::lock_guard lock(mutex_);
    auto now = std::chrono::steady_clock::now();
    // once_ keeps the first call from being compared with the zero time_point, whose distance from
    // now on the steady clock is unknown.
    if (once_ && now - last_ < std::chrono::minutes(1)) {
        ++held_;
        return;
    }
    if (held_ > 0) {
        std::fprintf(stderr, "corvane: %s (%u more like it since the last report)\n", text.c_str(),
                     held_);
    } else {
        std::fprintf(stderr, "corvane: %s\n", text.c_str());
    }
    once_ = true;
    last_ = now;
    held_ = 0;
}

}  // namespace corvane
