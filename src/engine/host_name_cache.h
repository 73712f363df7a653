#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "config/ip_address.h"

namespace corvane {

struct HostNameLimits {
    std::time_t ttl = 300;
    std::time_t failedTtl = 60;
    size_t capacity = 4096;  // addresses remembered
    size_t queue = 256;      // addresses waiting for a worker; more are asked again later
    int workers = 4;         // look-ups at the same time
};

// Reverse look-ups of sender addresses, made in the background so that the
// intake never waits on a name server: Lookup answers at once from the cache
// and hands an address it does not know to a few worker threads. The first
// events of a new sender keep its address; later ones get its name. Names and
// failed look-ups are remembered for a while (failures for a shorter time).
// Lookup and the destructor are for one thread, the engine's.
class HostNameCache {
public:
    // Returns the name of an address, or "" when it has none. Runs on a
    // worker thread, so it may block; it must be safe to call there.
    using Resolver = std::function<std::string(const IpAddress& address)>;

    explicit HostNameCache(Resolver resolver = ResolveAddress, HostNameLimits limits = {});
    // Never waits: a worker inside a slow look-up finishes it alone and ends.
    ~HostNameCache();
    HostNameCache(const HostNameCache&) = delete;
    HostNameCache& operator=(const HostNameCache&) = delete;

    // The name known for the address now, or "" (none, or not known yet).
    const std::string& Lookup(const IpAddress& address, std::time_t now);

    // Reverse look-up through the system resolver. A name is used only when
    // it is a plain host name (no comma, blank or control byte), so it can
    // never break a stored line.
    static std::string ResolveAddress(const IpAddress& address);

private:
    struct Shared;
    struct Entry {
        std::string name;
        std::time_t expires = 0;
        std::time_t asked = 0;  // when the pending look-up was asked for
        bool pending = false;   // a worker has it
    };
    static void Work(const std::shared_ptr<Shared>& shared);
    void TakeResults(std::time_t now);
    bool Ask(const IpAddress& address);

    HostNameLimits limits_;
    std::shared_ptr<Shared> shared_;
    std::unordered_map<IpAddress, Entry, IpAddress::Hash> entries_;
    std::string none_;
};

}  // namespace corvane
