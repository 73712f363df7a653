#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <unordered_map>

namespace corvane {

// Reverse look-ups of sender addresses, remembered for a while so that a
// burst from one host costs one look-up. Failed look-ups are remembered too
// (for a shorter time), so a sender without a name does not stall intake.
class HostNameCache {
public:
    // Returns the name of an address (host byte order), or "" when it has none.
    using Resolver = std::function<std::string(uint32_t address)>;

    explicit HostNameCache(Resolver resolver = ResolveAddress, std::time_t ttl = 300,
                           std::time_t failedTtl = 60, size_t capacity = 4096);

    // The name for the address, or "" when it has none.
    const std::string& Lookup(uint32_t address, std::time_t now);

    // Reverse look-up through the system resolver. A name is used only when
    // it is a plain host name (no comma, blank or control byte), so it can
    // never break a stored line.
    static std::string ResolveAddress(uint32_t address);

private:
    struct Entry {
        std::string name;
        std::time_t expires;
    };
    Resolver resolver_;
    std::time_t ttl_;
    std::time_t failedTtl_;
    size_t capacity_;
    std::unordered_map<uint32_t, Entry> entries_;
};

}  // namespace corvane
