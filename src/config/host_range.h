#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// An address as 16 bytes: IPv6 as it is, IPv4 in its IPv4-mapped form
// (::ffff:a.b.c.d), so one range type and one table hold both families.
using AddressBytes = std::array<uint8_t, 16>;

// The bytes of a dotted IPv4 or an IPv6 text; empty for anything else (the
// host text "corvane" of internal events, a name).
std::optional<AddressBytes> ParseAddressBytes(std::string_view text);
// Dotted decimal for IPv4 (mapped addresses included), RFC 5952 for IPv6.
std::string AddressText(const AddressBytes& address);

// A range of senders as administrators write it: an address, an
// address/prefix of either family, or "*" for every sender. Unlike the
// filters' host and mask, a prefix covers its whole network: 10.0.0.5/24 is
// 10.0.0.0 to 10.0.0.255.
class HostRange {
public:
    static std::optional<HostRange> Parse(std::string_view text);

    bool Contains(const AddressBytes& address) const;
    // Prefix length over the 128-bit space (an IPv4 /24 is 120, "*" is 0):
    // the larger, the more specific.
    int Bits() const { return bits_; }

    bool operator==(const HostRange&) const = default;

private:
    AddressBytes base_{};
    int bits_ = 0;
};

}  // namespace corvane
