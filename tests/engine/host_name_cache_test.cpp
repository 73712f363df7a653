#include "engine/host_name_cache.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(HostNameCache, BurstCostsOneLookupUntilItExpires) {
    int lookups = 0;
    HostNameCache cache(
        [&](uint32_t address) {
            ++lookups;
            return address == 0x7F000001 ? std::string("loopback.example") : std::string();
        },
        /*ttl=*/300, /*failedTtl=*/60);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(cache.Lookup(0x7F000001, 1000), "loopback.example");
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(cache.Lookup(0x7F000001, 1299), "loopback.example");
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(cache.Lookup(0x7F000001, 1300), "loopback.example");
    EXPECT_EQ(lookups, 2);

    // A failed look-up is remembered for the shorter time.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(cache.Lookup(0x0A000001, 1000), "");
    EXPECT_EQ(lookups, 3);
    EXPECT_EQ(cache.Lookup(0x0A000001, 1060), "");
    EXPECT_EQ(lookups, 4);
}

TEST(HostNameCache, StaysSmall) {
    int lookups = 0;
    HostNameCache cache([&](uint32_t) { return std::to_string(++lookups); }, 300, 60, 16);
    for (uint32_t a = 0; a < 100; ++a) cache.Lookup(a, 0);
    EXPECT_EQ(lookups, 100);
    EXPECT_FALSE(cache.Lookup(99, 0).empty());
    EXPECT_EQ(lookups, 100);  // the newest entry survived
}

TEST(HostNameCache, SystemResolverNamesLoopback) {
    // /etc/hosts names 127.0.0.1 on every Debian system.
    std::string name = HostNameCache::ResolveAddress(0x7F000001);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name.find(','), std::string::npos);
}
