#include "engine/host_name_cache.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace corvane {

HostNameCache::HostNameCache(Resolver resolver, std::time_t ttl, std::time_t failedTtl,
                             size_t capacity)
    : resolver_(std::move(resolver)), ttl_(ttl), failedTtl_(failedTtl), capacity_(capacity) {}

const std::string& HostNameCache::Lookup(uint32_t address, std::time_t now) {
    auto it = entries_.find(address);
    if (it != entries_.end() && now < it->second.expires) return it->second.name;
    if (it == entries_.end() && entries_.size() >= capacity_) {
        // Rarely reached; forgetting everything keeps the cache small and simple.
        entries_.clear();
    }
    std::string name = resolver_(address);
    const std::time_t expires = now + (name.empty() ? failedTtl_ : ttl_);
    Entry& entry = entries_[address];
    entry.name = std::move(name);
    entry.expires = expires;
    return entry.name;
}

std::string HostNameCache::ResolveAddress(uint32_t address) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(address);
    char host[NI_MAXHOST];
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&addr), sizeof addr, host, sizeof host,
                      nullptr, 0, NI_NAMEREQD) != 0) {
        return {};
    }
    std::string name(host);
    for (unsigned char c : name) {
        if (c <= 0x20 || c >= 0x7F || c == ',') return {};
    }
    return name;
}

}  // namespace corvane
