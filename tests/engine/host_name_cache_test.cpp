#include "engine/host_name_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace corvane;

namespace {

// A name server the test controls: look-ups hang until it is opened, and it
// counts how many hang at once. Shared, since workers may outlive a cache.
struct ControlledServer {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    int inFlight = 0;
    int mostInFlight = 0;
    std::atomic<int> calls{0};

    void Open() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    std::string Resolve(uint32_t address) {
        std::unique_lock lock(mutex);
        mostInFlight = std::max(mostInFlight, ++inFlight);
        ++calls;
        opened.wait(lock, [&] { return open; });
        --inFlight;
        return address == 0x7F000001 ? "" : "host-" + std::to_string(address & 0xFF);
    }
};

// Asks until the answer is not empty (the background look-up has come back).
std::string WaitForName(HostNameCache& cache, uint32_t address, std::time_t now) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string name;
    while ((name = cache.Lookup(IpAddress::FromV4(address), now)).empty() &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return name;
}

// Asks until a worker has taken `calls` look-ups.
bool WaitForCalls(const ControlledServer& server, int calls) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.calls.load() < calls) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace

TEST(HostNameCache, AHangingNameServerNeverHoldsUpTheCaller) {
    auto server = std::make_shared<ControlledServer>();
    HostNameLimits limits;
    limits.workers = 3;
    limits.queue = 10;
    HostNameCache cache([server](const IpAddress& a) { return server->Resolve(a.V4()); }, limits);

    // 60 new senders while every look-up hangs: each answer comes at once.
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t a = 1; a <= 60; ++a)
        EXPECT_EQ(cache.Lookup(IpAddress::FromV4(0x0A000000 + a), 1000), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ASSERT_TRUE(WaitForCalls(*server, 3));
    {
        std::lock_guard lock(server->mutex);
        EXPECT_EQ(server->mostInFlight, 3);  // bounded concurrency
    }

    server->Open();
    // The queued ones get their names; the ones the full queue turned away
    // are asked for again at their next event.
    EXPECT_EQ(WaitForName(cache, 0x0A000001, 1001), "host-1");
    EXPECT_EQ(WaitForName(cache, 0x0A000000 + 60, 1001), "host-60");
    EXPECT_LE(server->calls.load(), 3 + 10 + 1);
}

TEST(HostNameCache, NamesAndFailuresAreRememberedUntilTheyExpire) {
    auto server = std::make_shared<ControlledServer>();
    server->Open();
    HostNameLimits limits;
    limits.ttl = 300;
    limits.failedTtl = 60;
    HostNameCache cache([server](const IpAddress& a) { return server->Resolve(a.V4()); }, limits);

    ASSERT_EQ(WaitForName(cache, 0x0A000007, 1000), "host-7");
    const int afterFirst = server->calls.load();
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(cache.Lookup(IpAddress::FromV4(0x0A000007), 1299), "host-7");
    EXPECT_EQ(server->calls.load(), afterFirst);
    // Expired: the old name serves while it is looked up again.
    EXPECT_EQ(cache.Lookup(IpAddress::FromV4(0x0A000007), 1300), "host-7");
    EXPECT_TRUE(WaitForCalls(*server, afterFirst + 1));

    // No name (negative cache): asked once, then not again for failedTtl.
    const int before = server->calls.load();
    EXPECT_EQ(cache.Lookup(IpAddress::FromV4(0x7F000001), 2000), "");
    ASSERT_TRUE(WaitForCalls(*server, before + 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(cache.Lookup(IpAddress::FromV4(0x7F000001), 2059), "");
    EXPECT_EQ(server->calls.load(), before + 1);
    cache.Lookup(IpAddress::FromV4(0x7F000001), 2060);
    EXPECT_TRUE(WaitForCalls(*server, before + 2));
}

TEST(HostNameCache, StaysSmall) {
    HostNameLimits limits;
    limits.capacity = 16;
    limits.queue = 1000;
    HostNameCache cache([](const IpAddress& a) { return "n" + std::to_string(a.V4()); }, limits);
    for (uint32_t a = 0; a < 100; ++a) WaitForName(cache, a, 0);
    EXPECT_EQ(WaitForName(cache, 99, 0), "n99");
}

TEST(HostNameCache, SystemResolverNamesLoopback) {
    // /etc/hosts names 127.0.0.1 on every Debian system.
    std::string name = HostNameCache::ResolveAddress(IpAddress::FromV4(0x7F000001));
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find(','), std::string::npos);
}
