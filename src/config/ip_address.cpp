/*
 * Holds every address as 16 bytes, with IPv4 in the IPv4-mapped IPv6 form, so prefix tests,
 * hashing and equality treat both families alike. Parsing tries dotted decimal by hand first and
 * gives other texts that contain a colon to inet_pton. Socket addresses convert both ways. Text
 * renders the mapped form as dotted decimal and every other address in compressed IPv6 form.
 */
#include "config/ip_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>
#include <functional>

namespace corvane {

namespace {

constexpr uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

enum class LeadingZeros { Refused, Allowed };

// Dotted decimal by hand: the engine reads one per event, and inet_pton
// would need a terminated copy. Refusing leading zeros, it takes exactly
// what inet_pton takes.
bool ParseDotted(std::string_view text, LeadingZeros zeros, uint32_t& out) {
    uint32_t result = 0;
    size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
        const size_t first = i;
        unsigned value = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            // A fourth digit in one part fails, so "1.2.3.0001" is refused even in lenient mode.
            if (i - first == 3) return false;
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            if (value > 255) return false;
        }
        if (i == first) return false;
        if (zeros == LeadingZeros::Refused && i - first > 1 && text[first] == '0') return false;
        result = (result << 8) | value;
    }
    out = result;
    // Any text after the fourth part, such as a port or a blank, makes the parse fail.
    return i == text.size();
}

std::optional<IpAddress> ParseText(std::string_view text, LeadingZeros zeros) {
    uint32_t v4 = 0;
    if (ParseDotted(text, zeros, v4)) return IpAddress::FromV4(v4);
    // Every IPv6 text has a colon; the longest is shorter than the buffer.
    if (text.find(':') == std::string_view::npos || text.size() >= INET6_ADDRSTRLEN) {
        return std::nullopt;
    }
    char copy[INET6_ADDRSTRLEN];
    // inet_pton needs a terminated string; the size check above keeps the copy and its terminator
    // inside the buffer.
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    in6_addr v6{};
    if (::inet_pton(AF_INET6, copy, &v6) != 1) return std::nullopt;
    return IpAddress::FromV6(v6.s6_addr);
}

}  // namespace

IpAddress IpAddress::FromV4(uint32_t hostOrder) {
    IpAddress a;
    std::memcpy(a.bytes_.data(), kMappedPrefix, 12);
    a.bytes_[12] = static_cast<uint8_t>(hostOrder >> 24);
    a.bytes_[13] = static_cast<uint8_t>(hostOrder >> 16);
    a.bytes_[14] = static_cast<uint8_t>(hostOrder >> 8);
    a.bytes_[15] = static_cast<uint8_t>(hostOrder);
    return a;
}

IpAddress IpAddress::FromV6(const uint8_t (&bytes)[16]) {
    IpAddress a;
    std::memcpy(a.bytes_.data(), bytes, 16);
    return a;
}

IpAddress IpAddress::FromSockaddr(const sockaddr* address, socklen_t length) {
    // The length check keeps a short buffer from being read as a full structure; any other family
    // gives a default-constructed address.
    if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return FromV4(ntohl(v4->sin_addr.s_addr));
    }
    if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return FromV6(v6->sin6_addr.s6_addr);
    }
    return {};
}

IpAddress::SocketAddress IpAddress::ToSockaddr(Family family, uint16_t port) const {
    SocketAddress out;
    // The V4 family uses V4(), which yields 0 for an address that is not mapped IPv4.
    if (family == Family::V4) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&out.storage);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        v4->sin_addr.s_addr = htonl(V4());
        out.length = sizeof *v4;
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&out.storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        std::memcpy(v6->sin6_addr.s6_addr, bytes_.data(), 16);
        out.length = sizeof *v6;
    }
    return out;
}

std::optional<IpAddress> IpAddress::Parse(std::string_view text) {
    return ParseText(text, LeadingZeros::Refused);
}

std::optional<IpAddress> IpAddress::ParseLenient(std::string_view text) {
    return ParseText(text, LeadingZeros::Allowed);
}

bool IpAddress::IsV4() const {
    return std::memcmp(bytes_.data(), kMappedPrefix, 12) == 0;
}

uint32_t IpAddress::V4() const {
    if (!IsV4()) return 0;
    return (uint32_t{bytes_[12]} << 24) | (uint32_t{bytes_[13]} << 16) |
           (uint32_t{bytes_[14]} << 8) | bytes_[15];
}

bool IpAddress::SamePrefix(const IpAddress& other, int bits) const {
    // Whole bytes are compared first, then the top `rest` bits of the next byte. With 121 bits, 15
    // bytes are compared plus the 0x80 bit of byte 15. With 128, all 16 bytes are compared and the
    // function returns, so no byte past the end is read.
    const size_t whole = static_cast<size_t>(bits / 8);
    if (std::memcmp(bytes_.data(), other.bytes_.data(), whole) != 0) return false;
    const int rest = bits % 8;
    if (rest == 0) return true;
    const auto mask = static_cast<uint8_t>(0xFF << (8 - rest));
    return ((bytes_[whole] ^ other.bytes_[whole]) & mask) == 0;
}

IpAddress IpAddress::Network(int bits) const {
    IpAddress network = *this;
    // Clears every bit from `bits` onward: with 120 bits, only byte 15 is zeroed.
    for (int i = bits; i < 128; ++i)
        network.bytes_[i / 8] &= static_cast<uint8_t>(~(0x80 >> (i % 8)));
    return network;
}

std::string IpAddress::Text() const {
    char text[INET6_ADDRSTRLEN];
    if (IsV4()) {
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes_[12], bytes_[13], bytes_[14],
                      bytes_[15]);
        return text;
    }
    uint16_t groups[8];
    for (int i = 0; i < 8; ++i)
        groups[i] = static_cast<uint16_t>(bytes_[2 * i] << 8 | bytes_[2 * i + 1]);
    // RFC 5952: the longest run of two or more zero groups (the first of
    // equal ones) becomes "::"; hex digits are lower case without leading zeros.
    int bestStart = -1, bestLength = 0;
    for (int i = 0; i < 8;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && groups[j] == 0) ++j;
        // Only a strictly longer run replaces the best one, so the first of equal runs wins; a
        // lone zero group stays "0".
        if (j - i > bestLength && j - i >= 2) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    std::string out;
    for (int i = 0; i < 8; ++i) {
        // 2001:db8:0:0:1:0:0:1 has equal zero runs at groups 2 and 5; the first one is compressed,
        // giving "2001:db8::1:0:0:1". An all-zero address gives "::".
        if (i == bestStart) {
            out += "::";
            i += bestLength - 1;
            continue;
        }
        // No separator is added at the start or right after "::".
        if (!out.empty() && out.back() != ':') out += ':';
        char group[5];
        std::snprintf(group, sizeof group, "%x", groups[i]);
        out += group;
    }
    return out;
}

size_t IpAddress::Hash::operator()(const IpAddress& a) const {
    uint64_t high, low;
    std::memcpy(&high, a.bytes_.data(), 8);
    std::memcpy(&low, a.bytes_.data() + 8, 8);
    // Multiplying the high half by an odd constant before the xor keeps the halves from
    // cancelling, and addresses with swapped halves from hashing alike.
    return std::hash<uint64_t>()(high * 0x9E3779B97F4A7C15ull ^ low);
}

}  // namespace corvane
