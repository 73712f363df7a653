#pragma once

#include <atomic>

namespace corvane::platform {

// A manual-reset event that poll() can wait on (an eventfd). Once set it
// stays set; Reset() makes it usable again. Every thread's stop request
// takes this shape; threads that also wait for other work wake on their
// condition variable and ask IsSet() there.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Waits up to timeoutMs (-1: forever); true when set.
    bool Wait(int timeoutMs) const;
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    // Lets IsSet() answer without a system call, as hot loops ask it often.
    std::atomic<bool> set_{false};
};

}  // namespace corvane::platform
