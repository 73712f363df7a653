#pragma once

#include <sys/socket.h>

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// A sender's address, IPv4 or IPv6. IPv4 is held in its IPv4-mapped IPv6
// form, so a datagram from 10.0.0.1 is the same sender whether it came in on
// an IPv4 socket or a dual-stack one.
class IpAddress {
public:
    IpAddress() = default;  // ::
    static IpAddress FromV4(uint32_t hostOrder);
    static IpAddress FromV6(const uint8_t (&bytes)[16]);
    // From a socket address of either family; :: for anything else.
    static IpAddress FromSockaddr(const sockaddr* address, socklen_t length);
    // A dotted IPv4 text or an IPv6 text in any RFC 4291 form.
    static std::optional<IpAddress> Parse(std::string_view text);

    // IPv4, or IPv4-mapped IPv6.
    bool IsV4() const;
    // The IPv4 address in host byte order; 0 for IPv6.
    uint32_t V4() const;
    const std::array<uint8_t, 16>& Bytes() const { return bytes_; }

    // Dotted decimal for IPv4 (mapped addresses included), RFC 5952 for IPv6.
    std::string Text() const;

    auto operator<=>(const IpAddress&) const = default;

    struct Hash {
        size_t operator()(const IpAddress& a) const;
    };

private:
    std::array<uint8_t, 16> bytes_{};
};

}  // namespace corvane
