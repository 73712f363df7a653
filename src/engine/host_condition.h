#pragma once

#include <cstdint>
#include <string_view>

#include "config/ip_address.h"

namespace corvane {

// The host condition of a filter or an action, from its host and mask texts.
// An IPv4 host keeps the stored rule: base <= address <= (base | ~mask), with
// base the address as entered; the whole IPv4 range ("0.0.0.0" with mask "0",
// the editors' "Any Host") stands for every sender, IPv6 ones included. An
// IPv6 host is a prefix: the first mask bits (0 to 128) must agree; IPv4
// senders match as their IPv4-mapped addresses (::ffff:0:0/96).
class HostCondition {
public:
    HostCondition(std::string_view host, std::string_view maskBits);
    bool Matches(const IpAddress& address) const;

private:
    enum class Kind { V4, V6, Any, None };
    Kind kind_ = Kind::None;
    uint32_t base_ = 0;
    uint32_t top_ = 0;
    IpAddress prefix_;
    int bits_ = 0;
};

}  // namespace corvane
