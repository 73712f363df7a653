#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string_view>
#include <vector>

#include "config/ip_address.h"

namespace corvane {

// Receives up to `capacity` datagrams with one recvmmsg call. Every slot has
// room for a whole UDP datagram (64 KiB), so nothing is ever cut short.
class DatagramBatch {
public:
    explicit DatagramBatch(size_t capacity = 64);

    // Takes what is waiting without blocking. Returns the number of
    // datagrams (0 when none is waiting), or -1 on a socket error.
    int Receive(int fd);

    size_t size() const { return count_; }
    size_t Capacity() const { return capacity_; }
    std::string_view Bytes(size_t i) const;
    // Sender address, IPv4 or IPv6.
    IpAddress Address(size_t i) const {
        return IpAddress::FromSockaddr(reinterpret_cast<const sockaddr*>(&addrs_[i]),
                                       msgs_[i].msg_hdr.msg_namelen);
    }
    // Kernel time of receipt, or the clock when the kernel gave none.
    std::time_t Time(size_t i) const;

private:
    static constexpr size_t kSlotSize = 65536;
    static constexpr size_t kControlSize = CMSG_SPACE(sizeof(struct timeval));
    size_t capacity_;
    size_t count_ = 0;
    std::time_t fallbackTime_ = 0;
    std::unique_ptr<char[]> data_;
    std::vector<mmsghdr> msgs_;
    std::vector<iovec> iovs_;
    std::vector<sockaddr_in6> addrs_;  // room for either family
    std::vector<char> control_;
};

}  // namespace corvane
