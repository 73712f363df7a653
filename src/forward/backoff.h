#pragma once

#include <algorithm>
#include <chrono>

namespace corvane::forward {

// Waits between connection attempts: 1 s, doubling up to a minute, so a
// target that is down costs little and one that returns is found soon.
class Backoff {
public:
    std::chrono::seconds Next() {
        const auto wait = next_;
        next_ = std::min(next_ * 2, kMax);
        return wait;
    }
    void Reset() { next_ = kFirst; }

private:
    static constexpr std::chrono::seconds kFirst{1};
    static constexpr std::chrono::seconds kMax{60};
    std::chrono::seconds next_ = kFirst;
};

}  // namespace corvane::forward
