/*
 * Turns a filter's host and mask texts into one of four kinds once, so that Matches is only a
 * comparison. A host without ':' is read as IPv4 and becomes the range base to base | ~mask; any
 * other host is an IPv6 prefix.
 */
#include "engine/host_condition.h"

#include "engine/filters.h"

namespace corvane {

HostCondition::HostCondition(std::string_view host, std::string_view maskBits) {
    const long bits = ParseMaskLength(maskBits);
    if (host.find(':') == std::string_view::npos) {
        base_ = ParseIPv4(host);
        top_ = base_ | ~MaskFromLength(bits);
        kind_ = base_ == 0 && top_ == 0xFFFFFFFFu ? Kind::Any : Kind::V4;
        return;
    }
    const auto address = IpAddress::Parse(host);
    if (!address) return;  // matches nothing, as an unreadable IPv4 text nearly does
    // The prefix length is clamped to 0..128. Zero means every address.
    bits_ = bits < 0 ? 0 : bits > 128 ? 128 : static_cast<int>(bits);
    if (bits_ == 0) {
        kind_ = Kind::Any;
        return;
    }
    kind_ = Kind::V6;
    prefix_ = *address;
}

bool HostCondition::Matches(const IpAddress& address) const {
    switch (kind_) {
        case Kind::Any:
            return true;
        case Kind::None:
            return false;
        case Kind::V4: {
            if (!address.IsV4()) return false;
            const uint32_t value = address.V4();
            return base_ <= value && value <= top_;
        }
        case Kind::V6:
            break;
    }
    return address.SamePrefix(prefix_, bits_);
}

}  // namespace corvane
