/*
 * Parses an administrator's host range into a network base and a prefix length over the 128-bit
 * space that IpAddress uses for both families.
 */
#include "config/host_range.h"

#include "base/number_text.h"

namespace corvane {

namespace {

constexpr int kMappedBits = 96;

}  // namespace

std::optional<HostRange> HostRange::Parse(std::string_view text) {
    HostRange range;
    if (text == "*") return range;
    const size_t slash = text.find('/');
    const auto address = IpAddress::ParseLenient(text.substr(0, slash));
    if (!address) return std::nullopt;
    const bool v4 = address->IsV4() && text.find(':') == std::string_view::npos;
    const int most = v4 ? 32 : 128;
    int bits = most;
    if (slash != std::string_view::npos) {
        const std::optional<int> prefix = ParseNumber<int>(text.substr(slash + 1), 0, most);
        if (!prefix) return std::nullopt;
        bits = *prefix;
    }
    range.bits_ = v4 ? bits + kMappedBits : bits;
    // The whole network, so ranges written with different hosts in it are equal.
    range.base_ = address->Network(range.bits_);
    return range;
}

}  // namespace corvane
