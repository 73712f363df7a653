#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/listener.h"

namespace corvane {

namespace {

// recvmmsg batches per wake-up, so a flood on one port leaves the others a turn.
constexpr int kRounds = 16;
// Consecutive receive errors after which a passing fault counts as lasting.
constexpr int kErrorLimit = 1000;

// Receive errors that no retry can mend: the socket itself is gone or wrong.
bool Hopeless(int err) {
    return err == EBADF || err == ENOTSOCK || err == EFAULT || err == EINVAL;
}

}  // namespace

Listener::~Listener() {
    context_.Forget(this);
    context_.Unwatch(fd_);
    ::close(fd_);
}

void UdpListener::OnReady(uint32_t) {
    DatagramBatch& batch = context_.datagrams;
    for (int round = 0; round < kRounds; ++round) {
        const int n = batch.Receive(fd_);
        if (n < 0) {
            const int err = errno;
            if (Hopeless(err) || ++errors_ >= kErrorLimit) {
                failure_ = std::string("receiving datagrams failed: ") + std::strerror(err);
            }
            return;
        }
        errors_ = 0;
        for (int i = 0; i < n; ++i)
            context_.sink.Take(batch.Bytes(i), batch.Address(i), batch.Time(i));
        if (static_cast<size_t>(n) < batch.Capacity()) return;
    }
    context_.Again(this);  // more is waiting: served again before the next wait
}

}  // namespace corvane
