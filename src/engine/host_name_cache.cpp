/*
 * Resolves sender names in the background for the engine thread. Lookup answers from entries_,
 * which only the engine thread touches. It hands unknown or expired addresses to Ask, which queues
 * them in Shared and starts a detached worker when none is idle. Workers run the resolver without
 * holding the lock and post results back into Shared. The next Lookup moves those results into
 * entries_ through TakeResults.
 */
#include "engine/host_name_cache.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace corvane {

// What the engine thread and the workers share; workers keep it alive after
// the cache is gone.
struct HostNameCache::Shared {
    explicit Shared(Resolver r) : resolver(std::move(r)) {}
    const Resolver resolver;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<IpAddress> queue;
    std::vector<std::pair<IpAddress, std::string>> results;
    std::atomic<bool> haveResults{false};
    int workers = 0;
    int idle = 0;
    bool stopped = false;
};

HostNameCache::HostNameCache(Resolver resolver, HostNameLimits limits)
    : limits_(limits), shared_(std::make_shared<Shared>(std::move(resolver))) {}

// Workers are not joined. Setting stopped and emptying the queue makes each worker end as soon as
// it wakes or finishes its current look-up, and the shared_ptr keeps Shared alive until the last
// worker leaves.
HostNameCache::~HostNameCache() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopped = true;
        shared_->queue.clear();
    }
    shared_->wake.notify_all();
}

void HostNameCache::TakeResults(std::time_t now) {
    // The atomic flag lets the usual call skip the lock when no worker has posted anything since
    // the last take.
    if (!shared_->haveResults.load(std::memory_order_acquire)) return;
    std::vector<std::pair<IpAddress, std::string>> results;
    {
        std::lock_guard lock(shared_->mutex);
        results.swap(shared_->results);
        shared_->haveResults.store(false, std::memory_order_relaxed);
    }
    for (auto& [address, name] : results) {
        if (entries_.size() >= limits_.capacity && !entries_.count(address)) {
            // Rarely reached; forgetting everything keeps the cache small and simple.
            entries_.clear();
        }
        Entry& entry = entries_[address];
        // The lifetime counts from when the look-up was asked for, not from when its result was
        // taken. Example: asked at 100, taken at 130, ttl 300 gives an expiry of 400. An empty
        // name is a failed look-up and uses failedTtl.
        const std::time_t from = entry.pending ? entry.asked : now;
        entry.expires = from + (name.empty() ? limits_.failedTtl : limits_.ttl);
        entry.name = std::move(name);
        entry.pending = false;
    }
}

bool HostNameCache::Ask(const IpAddress& address) {
    bool startWorker = false;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->queue.size() >= limits_.queue) return false;
        shared_->queue.push_back(address);
        // A new thread starts only when no worker is waiting and fewer than limits_.workers exist.
        // Otherwise a waiting worker is woken.
        if (shared_->idle == 0 && shared_->workers < limits_.workers) {
            ++shared_->workers;
            startWorker = true;
        }
    }
    if (startWorker) {
        std::thread([shared = shared_] { Work(shared); }).detach();
    } else {
        shared_->wake.notify_one();
    }
    return true;
}

const std::string& HostNameCache::Lookup(const IpAddress& address, std::time_t now) {
    TakeResults(now);
    auto it = entries_.find(address);
    if (it != entries_.end() && (it->second.pending || now < it->second.expires)) {
        return it->second.name;  // a stale name serves while it is looked up again
    }
    // An expired entry is asked again; its old name keeps being returned while pending.
    if (!Ask(address)) {
        // Queue full: asked again at a later event of this sender.
        return it != entries_.end() ? it->second.name : none_;
    }
    if (it == entries_.end()) {
        if (entries_.size() >= limits_.capacity) entries_.clear();
        it = entries_.emplace(address, Entry{}).first;
    }
    it->second.pending = true;
    it->second.asked = now;
    return it->second.name;
}

void HostNameCache::Work(const std::shared_ptr<Shared>& shared) {
    std::unique_lock lock(shared->mutex);
    for (;;) {
        ++shared->idle;
        // idle is counted under the lock so Ask can see whether a waiting worker will pick up the
        // new address.
        shared->wake.wait(lock, [&] { return shared->stopped || !shared->queue.empty(); });
        --shared->idle;
        if (shared->stopped) break;
        const IpAddress address = shared->queue.front();
        shared->queue.pop_front();
        lock.unlock();
        std::string name = shared->resolver(address);
        lock.lock();
        // A result that arrives after the cache is gone is thrown away.
        if (shared->stopped) break;
        shared->results.emplace_back(address, std::move(name));
        shared->haveResults.store(true, std::memory_order_release);
    }
    --shared->workers;
}

std::string HostNameCache::ResolveAddress(const IpAddress& address) {
    const IpAddress::SocketAddress socket =
        address.ToSockaddr(address.IsV4() ? IpAddress::Family::V4 : IpAddress::Family::V6, 0);
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes getnameinfo fail, and so return "", when the address has no name, instead
    // of giving back its numeric text.
    if (::getnameinfo(socket.get(), socket.length, host, sizeof host, nullptr, 0, NI_NAMEREQD) !=
        0) {
        return {};
    }
    std::string name(host);
    for (unsigned char c : name) {
        if (c <= 0x20 || c >= 0x7F || c == ',') return {};
    }
    return name;
}

}  // namespace corvane
