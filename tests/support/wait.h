#pragma once

// Polling for what another thread or process does, in tests and benchmarks.
#include <chrono>
#include <functional>
#include <thread>

namespace corvane::testing {

// Waits until the condition holds, for at most `limit`; returns the last
// result. The limit is generous so a broken build fails instead of hanging;
// never used to judge speed.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace corvane::testing
