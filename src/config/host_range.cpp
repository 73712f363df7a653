#include "config/host_range.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/number_text.h"

namespace corvane {

namespace {

constexpr int kMappedBits = 96;

AddressBytes Mapped(uint32_t v4) {
    AddressBytes bytes{};
    bytes[10] = bytes[11] = 0xFF;
    bytes[12] = static_cast<uint8_t>(v4 >> 24);
    bytes[13] = static_cast<uint8_t>(v4 >> 16);
    bytes[14] = static_cast<uint8_t>(v4 >> 8);
    bytes[15] = static_cast<uint8_t>(v4);
    return bytes;
}

// Dotted decimal without inet_pton: the engine parses one per event.
bool ParseDotted(std::string_view text, uint32_t& out) {
    uint32_t result = 0;
    size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
        unsigned value = 0;
        size_t digits = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            if (value > 255 || digits == 3) return false;
        }
        if (digits == 0) return false;
        result = (result << 8) | value;
    }
    out = result;
    return i == text.size();
}

bool IsMapped(const AddressBytes& bytes) {
    static const uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(bytes.data(), prefix, sizeof prefix) == 0;
}

}  // namespace

std::optional<AddressBytes> ParseAddressBytes(std::string_view text) {
    uint32_t v4 = 0;
    if (ParseDotted(text, v4)) return Mapped(v4);
    if (text.find(':') == std::string_view::npos || text.size() >= INET6_ADDRSTRLEN) {
        return std::nullopt;
    }
    const std::string copy(text);
    AddressBytes bytes{};
    if (::inet_pton(AF_INET6, copy.c_str(), bytes.data()) != 1) return std::nullopt;
    return bytes;
}

std::string AddressText(const AddressBytes& address) {
    char text[INET6_ADDRSTRLEN];
    if (IsMapped(address)) {
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", address[12], address[13], address[14],
                      address[15]);
        return text;
    }
    // glibc writes the RFC 5952 form: lower case, the longest zero run as "::".
    if (!::inet_ntop(AF_INET6, address.data(), text, sizeof text)) return {};
    return text;
}

std::optional<HostRange> HostRange::Parse(std::string_view text) {
    HostRange range;
    if (text == "*") return range;
    const size_t slash = text.find('/');
    const auto address = ParseAddressBytes(text.substr(0, slash));
    if (!address) return std::nullopt;
    const bool v4 = IsMapped(*address) && text.find(':') == std::string_view::npos;
    const int most = v4 ? 32 : 128;
    int bits = most;
    if (slash != std::string_view::npos) {
        const std::optional<int> prefix = ParseNumber<int>(text.substr(slash + 1), 0, most);
        if (!prefix) return std::nullopt;
        bits = *prefix;
    }
    range.bits_ = v4 ? bits + kMappedBits : bits;
    range.base_ = *address;
    // The host part of the base is cleared, so the range is the whole network.
    for (int i = range.bits_; i < 128; ++i) range.base_[i / 8] &= ~(0x80 >> (i % 8));
    return range;
}

bool HostRange::Contains(const AddressBytes& address) const {
    const int whole = bits_ / 8;
    if (std::memcmp(address.data(), base_.data(), static_cast<size_t>(whole)) != 0) return false;
    const int rest = bits_ % 8;
    if (rest == 0) return true;
    const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - rest));
    return (address[whole] & mask) == base_[whole];
}

}  // namespace corvane
