/*
 * Tests which senders a HostRange text covers, which texts it refuses and how its prefix length
 * ranks ranges. Addresses are read with IpAddress::ParseLenient, so leading zeros are allowed on
 * both sides.
 */
#include "config/host_range.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// Both texts are expected to parse, so a mistyped case fails loudly instead of passing as "not
// covered".
bool Covers(std::string_view range, std::string_view address) {
    const auto r = HostRange::Parse(range);
    const auto a = IpAddress::ParseLenient(address);
    EXPECT_TRUE(r) << range;
    EXPECT_TRUE(a) << address;
    return r && a && r->Contains(*a);
}

}  // namespace

TEST(HostRange, WhatARangeCovers) {
    struct Case {
        const char* range;
        const char* address;
        bool covered;
    } cases[] = {
        {"*", "10.0.0.1", true},
        {"*", "2001:db8::1", true},
        {"10.0.0.5", "10.0.0.5", true},
        {"10.0.0.5", "10.0.0.6", false},
        {"10.0.0.0/24", "10.0.0.0", true},
        {"10.0.0.0/24", "10.0.0.255", true},
        {"10.0.0.0/24", "10.0.1.0", false},
        {"10.0.0.0/24", "9.255.255.255", false},
        // The whole network, wherever in it the base was written.
        {"10.0.0.50/24", "10.0.0.1", true},
        {"10.0.0.0/23", "10.0.1.77", true},
        {"10.0.0.0/23", "10.0.2.0", false},
        {"0.0.0.0/0", "192.168.1.1", true},
        {"0.0.0.0/0", "2001:db8::1", false},  // every IPv4 sender, no IPv6 one
        {"10.0.0.0/8", "::ffff:10.1.2.3", true},
        {"2001:db8::/32", "2001:db8:ffff::1", true},
        {"2001:db8::/32", "2001:db9::1", false},
        {"2001:db8::1", "2001:0db8:0000::0001", true},
        {"fe80::/10", "febf::1", true},
        {"fe80::/10", "fec0::1", false},
        {"::/0", "10.0.0.1", true},
        {"2001:db8::/128", "2001:db8::", true},
        // Leading zeros, as these texts have always been read.
        {"010.0.0.0/8", "10.1.2.3", true},
        {"10.0.0.0/8", "010.001.002.003", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Covers(c.range, c.address), c.covered) << c.range << " " << c.address;
    }
}

// Spaces anywhere, prefix lengths past 32 or 128, empty or non-numeric lengths and host names are
// all refused.
TEST(HostRange, TextsThatAreNoRange) {
    for (const char* text : {"", "**", "10.0.0", "10.0.0.256", "10.0.0.0/33", "10.0.0.0/-1",
                             "10.0.0.0/", "10.0.0.0/24x", "2001:db8::/129", "corvane", "10.0.0.1 ",
                             " 10.0.0.1", "2001:db8:::1", "10.0.0.0/2 4"}) {
        EXPECT_FALSE(HostRange::Parse(text)) << '"' << text << '"';
    }
}

TEST(HostRange, MoreSpecificRangesHaveMoreBits) {
    EXPECT_EQ(HostRange::Parse("*")->Bits(), 0);
    EXPECT_LT(HostRange::Parse("10.0.0.0/8")->Bits(), HostRange::Parse("10.0.0.0/24")->Bits());
    // An exact IPv4 address ranks the same as an exact IPv6 one.
    EXPECT_EQ(HostRange::Parse("10.0.0.1")->Bits(), HostRange::Parse("::1")->Bits());
    // Host bits past the prefix are dropped, so two spellings of the same /24 compare equal.
    EXPECT_EQ(*HostRange::Parse("10.0.0.0/24"), *HostRange::Parse("10.0.0.9/24"));
}
