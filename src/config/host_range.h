#pragma once

#include <optional>
#include <string_view>

#include "config/ip_address.h"

namespace corvane {

// A range of senders as administrators write it: an address, an
// address/prefix of either family, or "*" for every sender. Unlike the
// filters' host and mask, a prefix covers its whole network: 10.0.0.5/24 is
// 10.0.0.0 to 10.0.0.255.
class HostRange {
public:
    static std::optional<HostRange> Parse(std::string_view text);

    bool Contains(const IpAddress& address) const { return base_.SamePrefix(address, bits_); }
    // Prefix length over the 128-bit space (an IPv4 /24 is 120, "*" is 0):
    // the larger, the more specific.
    int Bits() const { return bits_; }

    bool operator==(const HostRange&) const = default;

private:
    IpAddress base_;
    int bits_ = 0;
};

}  // namespace corvane
