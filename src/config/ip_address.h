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
// an IPv4 socket or a dual-stack one, and one range or table holds both.
class IpAddress {
public:
    IpAddress() = default;  // ::
    static IpAddress FromV4(uint32_t hostOrder);
    static IpAddress FromV6(const uint8_t (&bytes)[16]);
    // From a socket address of either family; :: for anything else.
    static IpAddress FromSockaddr(const sockaddr* address, socklen_t length);
    // A dotted IPv4 text or an IPv6 text in any RFC 4291 form, read as
    // inet_pton reads them: "010.0.0.1" is no address.
    static std::optional<IpAddress> Parse(std::string_view text);
    // Texts an administrator wrote (host ranges, listener addresses) and the
    // heard-hosts file: as Parse, but a dotted group may have leading zeros
    // ("010.0.0.1" is 10.0.0.1), as these texts have always been read.
    static std::optional<IpAddress> ParseLenient(std::string_view text);

    // IPv4, or IPv4-mapped IPv6.
    bool IsV4() const;
    // The IPv4 address in host byte order; 0 for IPv6.
    uint32_t V4() const;
    const std::array<uint8_t, 16>& Bytes() const { return bytes_; }

    // True when the first `bits` (0 to 128) of both addresses agree.
    bool SamePrefix(const IpAddress& other, int bits) const;
    // The network of `bits` prefix bits this address lies in: the bits after
    // them cleared.
    IpAddress Network(int bits) const;

    // Dotted decimal for IPv4 (mapped addresses included), RFC 5952 for IPv6.
    std::string Text() const;

    enum class Family { V4, V6 };
    struct SocketAddress {
        sockaddr_storage storage{};
        socklen_t length = 0;
        const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
    };
    // The socket address of this address and `port`: for V6 the 16 bytes
    // (IPv4 in its mapped form), for V4 the IPv4 address (0.0.0.0 for any
    // IPv6 address, so "::" on a system without IPv6 is every address).
    SocketAddress ToSockaddr(Family family, uint16_t port) const;

    auto operator<=>(const IpAddress&) const = default;

    struct Hash {
        size_t operator()(const IpAddress& a) const;
    };

private:
    std::array<uint8_t, 16> bytes_{};
};

}  // namespace corvane
