/*
 * Checks the number readers. ParseNumber reads a whole text within given limits, and ReadNumber
 * writes its target only on success. ParseLeadingNumber reads the number at the start of a text
 * and ignores what follows. ParseLeadingLong reads the way strtol does. The cases fix how each
 * treats signs, leading zeros, whitespace, empty text and overflow.
 */
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

using namespace corvane;

// With limits 1 to 65535, leading zeros are accepted, so "0514" gives 514. Any sign, surrounding
// space, trailing text, empty text, or value out of range gives no value, including one too large
// for int.
TEST(NumberText, WholeTextWithinLimits) {
    struct Case {
        const char* text;
        std::optional<int> port;  // ParseNumber<int>(text, 1, 65535)
    } cases[] = {
        {"514", 514},  {"1", 1},     {"65535", 65535}, {"0514", 514},       {"0", {}},
        {"65536", {}}, {"-514", {}}, {"+514", {}},     {" 514", {}},        {"514 ", {}},
        {"5x", {}},    {"", {}},     {"-", {}},        {"99999999999", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseNumber<int>(c.text, 1, 65535), c.port) << c.text;

    // Unsigned types take no sign at all; signed ones take '-', "-0" included.
    EXPECT_EQ(ParseNumber<unsigned>("-0"), std::nullopt);
    EXPECT_EQ(ParseNumber<int>("-0", 0, 32), 0);
    // The full range of uint64_t is reached; one more overflows and gives no value rather than
    // wrapping.
    EXPECT_EQ(ParseNumber<uint64_t>("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(ParseNumber<uint64_t>("18446744073709551616"), std::nullopt);
}

TEST(NumberText, ReadNumberLeavesTheTargetOnFailure) {
    int64_t value = 7;
    EXPECT_FALSE(ReadNumber("12a", value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(ReadNumber("-12", value));
    EXPECT_EQ(value, -12);
}

// The number ends at the first non-digit and a '-' is taken. Leading space, no digits at all or
// overflow give no value rather than a clamped one.
TEST(NumberText, LeadingNumberIgnoresWhatFollows) {
    EXPECT_EQ(ParseLeadingNumber<int64_t>("1700000000,rest"), 1700000000);
    EXPECT_EQ(ParseLeadingNumber<int>("3 minutes"), 3);
    EXPECT_EQ(ParseLeadingNumber<int>("-2"), -2);
    EXPECT_EQ(ParseLeadingNumber<int>("minutes"), std::nullopt);
    EXPECT_EQ(ParseLeadingNumber<int>(""), std::nullopt);
    EXPECT_EQ(ParseLeadingNumber<int>(" 3"), std::nullopt);
    EXPECT_EQ(ParseLeadingNumber<int>("99999999999"), std::nullopt);
}

// Stored event times and filter mask lengths read as strtol does.
TEST(NumberText, LeadingLongReadsLikeStrtol) {
    struct Case {
        const char* text;
        long value;
    };
    // Unlike the readers above, leading whitespace and '+' are skipped, and text without digits
    // gives 0. Overflow clamps to LONG_MAX or LONG_MIN. The limits written here assume a 64-bit
    // long.
    const Case cases[] = {
        {"1700000000,rest", 1700000000},
        {" \t-24x", -24},
        {"+8", 8},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"9223372036854775807", LONG_MAX},
        {"9223372036854775808", LONG_MAX},
        {"-9223372036854775808", LONG_MIN},
        {"-99999999999999999999", LONG_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseLeadingLong(c.text), c.value) << c.text;
}
