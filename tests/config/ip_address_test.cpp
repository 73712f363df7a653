/*
 * Tests IpAddress reading and writing. Parse is held to the platform's inet_pton as the reference,
 * ParseLenient also takes zero-padded IPv4 parts, and Text writes one canonical form. Prefix
 * tests, network masks and socket addresses are checked against worked cases.
 */
#include "config/ip_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

using namespace corvane;

namespace {

// What inet_pton makes of a text, in the same form.
std::optional<IpAddress> InetPton(const std::string& text) {
    // s_addr holds network byte order, so it is turned to host order before FromV4; an IPv6 result
    // is handed over as its 16 raw bytes.
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return IpAddress::FromV4(ntohl(v4.s_addr));
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IpAddress::FromV6(v6.s6_addr);
    return std::nullopt;
}

}  // namespace

TEST(IpAddress, ParseReadsWhatInetPtonReads) {
    for (const char* text : {"10.0.0.1",
                             "0.0.0.0",
                             "255.255.255.255",
                             "1.2.3.04",
                             "010.0.0.1",
                             "1.2.3.0",
                             "1.2.3",
                             "1.2.3.4.",
                             ".1.2.3.4",
                             "1..2.3",
                             "1.2.3.256",
                             "1.2.3.4 ",
                             " 1.2.3.4",
                             "1.2.3.-4",
                             "1.2.3.0004",
                             "00.0.0.0",
                             "",
                             "::",
                             "::1",
                             "2001:DB8::1",
                             "2001:db8:::1",
                             "::ffff:10.0.0.1",
                             "::1.2.3.4",
                             "::ffff:010.0.0.1",
                             "fe80::1%eth0",
                             "1:2:3:4:5:6:7:8:9",
                             "corvane",
                             "host.example.net",
                             "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255"}) {
        // The expected result, a refusal included, is whatever inet_pton gives, so padded parts,
        // scope suffixes and embedded IPv4 follow the platform.
        EXPECT_EQ(IpAddress::Parse(text), InetPton(text)) << '"' << text << '"';
    }
}

// Padded parts are read as decimal, so 010 is ten, but four digits or a value past 255 still fail.
// Embedded IPv4 inside IPv6 gets no such leniency.
TEST(IpAddress, TheLenientFormAlsoTakesLeadingZeros) {
    struct Case {
        const char* text;
        const char* lenient;  // nullptr: no address
    } cases[] = {
        {"010.0.0.1", "10.0.0.1"},
        {"10.000.00.001", "10.0.0.1"},
        {"10.0.0.1", "10.0.0.1"},
        {"0010.0.0.1", nullptr},  // three digits at most, as ever
        {"10.0.0.256", nullptr},
        {"::ffff:010.0.0.1", nullptr},  // IPv6 is read as Parse reads it
        {"2001:DB8:0:0:0:0:0:1", "2001:db8::1"},
        {"corvane", nullptr},
    };
    for (const Case& c : cases) {
        const auto address = IpAddress::ParseLenient(c.text);
        EXPECT_EQ(address ? address->Text() : "none", c.lenient ? c.lenient : "none") << c.text;
        // Whatever Parse takes, the lenient form takes the same way.
        if (const auto strict = IpAddress::Parse(c.text)) {
            EXPECT_EQ(address, strict) << c.text;
        }
    }
}

// Text writes lowercase and compresses a run of zero groups, so 1:0:0:1:0:0:0:1 is written
// 1:0:0:1::1 and must read back unchanged.
TEST(IpAddress, TextsRoundTrip) {
    for (const char* text : {"10.0.0.1", "255.255.255.255", "0.0.0.0", "2001:db8::1", "::1",
                             "fe80::1:2", "2001:db8:0:1:1:1:1:1", "::", "1::", "1:0:0:1::1"}) {
        const auto address = IpAddress::ParseLenient(text);
        ASSERT_TRUE(address) << text;
        EXPECT_EQ(address->Text(), text);
        EXPECT_EQ(IpAddress::Parse(text), address) << text;
    }
    // An IPv4-mapped address is written in plain dotted form.
    EXPECT_EQ(IpAddress::ParseLenient("::ffff:10.0.0.1")->Text(), "10.0.0.1");
    EXPECT_EQ(IpAddress::ParseLenient("2001:DB8:0:0:0:0:0:1")->Text(), "2001:db8::1");
    EXPECT_FALSE(IpAddress::ParseLenient("corvane"));
    EXPECT_FALSE(IpAddress::ParseLenient("host.example.net"));
}

TEST(IpAddress, AnIpv4CompatibleAddressHasOneText) {
    // The deprecated ::a.b.c.d form is read in both spellings and always
    // written as plain IPv6, the text its events carry.
    const auto dotted = IpAddress::ParseLenient("::1.2.3.4");
    ASSERT_TRUE(dotted);
    EXPECT_EQ(dotted->Text(), "::102:304");
    EXPECT_EQ(IpAddress::Parse("::102:304"), dotted);
    EXPECT_FALSE(dotted->IsV4());
}

// In ...::1 and ...::2 the last group ends in binary 01 and 10, so they agree on 126 bits but not
// 127. db8 and db9 differ only in bit 32. cdef and c000 share the nibble c, so bits 49 to 52
// agree, and bit 53 (from d, binary 1101) differs.
TEST(IpAddress, Prefixes) {
    const IpAddress a = *IpAddress::Parse("2001:db8:ab:cdef::1");
    struct Case {
        const char* other;
        int bits;
        bool same;
    } cases[] = {
        {"2001:db8:ab:cdef::1", 128, true}, {"2001:db8:ab:cdef::2", 128, false},
        {"2001:db8:ab:cdef::2", 126, true}, {"2001:db8:ab:cdef::2", 127, false},
        {"2001:db8::", 32, true},           {"2001:db9::", 32, false},
        {"2001:db9::", 31, true},           {"::", 0, true},
        {"2001:db8:ab:c000::", 52, true},   {"2001:db8:ab:c000::", 53, false},
    };
    for (const Case& c : cases) {
        const IpAddress other = *IpAddress::Parse(c.other);
        EXPECT_EQ(a.SamePrefix(other, c.bits), c.same) << c.other << "/" << c.bits;
        EXPECT_EQ(other.SamePrefix(a, c.bits), c.same) << c.other << "/" << c.bits;
        // Masking both sides with Network must agree with SamePrefix in every case.
        EXPECT_EQ(a.Network(c.bits) == other.Network(c.bits), c.same) << c.other << "/" << c.bits;
    }
    EXPECT_EQ(a.Network(52).Text(), "2001:db8:ab:c000::");
    // Prefix lengths count 128-bit positions even for IPv4, so a /24 on an IPv4 address is asked
    // as 96 + 24.
    EXPECT_EQ(IpAddress::Parse("10.0.0.77")->Network(96 + 24).Text(), "10.0.0.0");
}

// ToSockaddr builds the socket family asked for, not the address's own. An IPv4 address under V6
// becomes a mapped IPv6 socket address, and "::" under V4 becomes 0.0.0.0.
TEST(IpAddress, SocketAddressesCarryTheAddressAndPort) {
    struct Case {
        const char* text;
        IpAddress::Family family;
        int sockFamily;
        const char* back;  // what the socket address reads back as
    } cases[] = {
        {"10.0.0.1", IpAddress::Family::V4, AF_INET, "10.0.0.1"},
        {"10.0.0.1", IpAddress::Family::V6, AF_INET6, "10.0.0.1"},  // mapped
        {"2001:db8::7", IpAddress::Family::V6, AF_INET6, "2001:db8::7"},
        {"::", IpAddress::Family::V4, AF_INET, "0.0.0.0"},  // no IPv6: every address
    };
    for (const auto& c : cases) {
        const auto socket = IpAddress::Parse(c.text)->ToSockaddr(c.family, 6514);
        EXPECT_EQ(socket.get()->sa_family, c.sockFamily) << c.text;
        EXPECT_EQ(IpAddress::FromSockaddr(socket.get(), socket.length).Text(), c.back) << c.text;
        const in_port_t port = c.sockFamily == AF_INET
                                   ? reinterpret_cast<const sockaddr_in*>(socket.get())->sin_port
                                   : reinterpret_cast<const sockaddr_in6*>(socket.get())->sin6_port;
        // The port is stored in network order, so ntohs must give 6514 back.
        EXPECT_EQ(ntohs(port), 6514) << c.text;
    }
}
