/*
 * Receives many UDP datagrams per system call into fixed slots and exposes each one's bytes,
 * sender and receive time. Receive must run before Bytes, Address or Time. Those read the slots it
 * filled, and an index below size() is the valid range.
 */
#include "engine/datagram_batch.h"

#include <sys/time.h>

#include <cerrno>
#include <cstring>

namespace corvane {

// All buffers are sized once here and reused by every Receive.
DatagramBatch::DatagramBatch(size_t capacity)
    : capacity_(capacity),
      data_(new char[capacity * kSlotSize]),
      msgs_(capacity),
      iovs_(capacity),
      addrs_(capacity),
      control_(capacity * kControlSize) {}

int DatagramBatch::Receive(int fd) {
    count_ = 0;
    // The headers are rebuilt on every call because recvmmsg overwrites the name and control
    // lengths of each message it fills.
    for (size_t i = 0; i < capacity_; ++i) {
        iovs_[i] = {data_.get() + i * kSlotSize, kSlotSize};
        msghdr& h = msgs_[i].msg_hdr;
        h = {};
        h.msg_name = &addrs_[i];
        h.msg_namelen = sizeof addrs_[i];
        h.msg_iov = &iovs_[i];
        h.msg_iovlen = 1;
        h.msg_control = control_.data() + i * kControlSize;
        h.msg_controllen = kControlSize;
        msgs_[i].msg_len = 0;
    }
    int n;
    do {
        // An interrupted call is retried rather than treated as an error.
        n = ::recvmmsg(fd, msgs_.data(), static_cast<unsigned>(capacity_), MSG_DONTWAIT, nullptr);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    count_ = static_cast<size_t>(n);
    // One clock reading per batch serves every datagram that carried no kernel timestamp.
    fallbackTime_ = std::time(nullptr);
    return n;
}

std::string_view DatagramBatch::Bytes(size_t i) const {
    return {data_.get() + i * kSlotSize, msgs_[i].msg_len};
}

std::time_t DatagramBatch::Time(size_t i) const {
    // The CMSG macros take a non-const header, hence the cast.
    msghdr& h = const_cast<msghdr&>(msgs_[i].msg_hdr);
    for (cmsghdr* c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMP) {
            timeval tv;
            std::memcpy(&tv, CMSG_DATA(c), sizeof tv);
            // Only whole seconds are kept; the microseconds are dropped.
            return tv.tv_sec;
        }
    }
    return fallbackTime_;
}

}  // namespace corvane
