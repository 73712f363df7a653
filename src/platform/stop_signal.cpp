/*
 * Pairs an atomic flag with a nonblocking eventfd: Set raises both, Reset clears both, IsSet reads
 * only the flag, and Wait polls the descriptor.
 */
#include "platform/stop_signal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace corvane::platform {

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
    if (fd_ >= 0) ::close(fd_);
}

void StopSignal::Set() {
    set_.store(true, std::memory_order_release);
    uint64_t one = 1;
    // The counter only grows; readers never consume it, so it stays readable.
    if (::write(fd_, &one, sizeof one) < 0) {
    }
}

void StopSignal::Reset() {
    set_.store(false, std::memory_order_release);
    uint64_t value;
    // Reads until the nonblocking read fails, so poll no longer reports the descriptor readable.
    while (::read(fd_, &value, sizeof value) > 0) {
    }
}

bool StopSignal::IsSet() const {
    return set_.load(std::memory_order_acquire);
}

bool StopSignal::Wait(int timeoutMs) const {
    if (IsSet()) return true;
    pollfd p{fd_, POLLIN, 0};
    for (;;) {
        int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        // A timeout gives false, and so does any poll error other than EINTR.
        return n > 0 && (p.revents & POLLIN);
    }
}

}  // namespace corvane::platform
