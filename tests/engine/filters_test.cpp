/*
 * Checks host, text and filter matching. MaskFromBits turns a prefix length into a dotted mask,
 * MatchHostRange checks an address against a range starting at the entered host, and MatchWildcard
 * compares text with a pattern where only * is special. The filter decision combines these: an
 * include filter needs all four conditions and any one include filter suffices, while an exclude
 * filter drops an event on any single condition and wins over includes. Accepts runs each event
 * through both FilterAccepts and CompiledFilters and requires them to agree, so every decision
 * case checks both paths.
 */
#include "engine/filters.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(MaskFromBits, Table) {
    struct Case {
        const char* bits;
        const char* mask;
    } cases[] = {
        {"24", "255.255.255.0"},
        {"0", "0.0.0.0"},
        {"32", "255.255.255.255"},
        {"99", "255.255.255.255"},
        {"-3", "0.0.0.0"},
        {"abc", "0.0.0.0"},
        {"", "0.0.0.0"},
        {"1", "128.0.0.0"},
        {"31", "255.255.255.254"},
        {"12x", "255.240.0.0"},
        {"99999999999999999999", "255.255.255.255"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskFromBits(c.bits), c.mask) << c.bits;
}

TEST(MatchHostRange, LowerBoundIsTheAddressAsEntered) {
    struct Case {
        const char* address;
        const char* host;
        const char* bits;
        bool match;
    } cases[] = {
        {"10.0.0.50", "10.0.0.50", "24", true},
        {"10.0.0.255", "10.0.0.50", "24", true},
        {"10.0.0.49", "10.0.0.50", "24", false},
        {"10.0.1.0", "10.0.0.50", "24", false},
        {"192.168.1.10", "192.168.1.10", "32", true},
        {"192.168.1.11", "192.168.1.10", "32", false},
        {"1.2.3.4", "0.0.0.0", "0", true},
        {"255.255.255.255", "0.0.0.0", "0", true},
        // An invalid address on either side reads as 255.255.255.255.
        {"1.2.3.4", "not an address", "0", false},
        {"junk", "0.0.0.0", "0", true},
        {"junk", "255.255.255.255", "32", true},
        {"1.2.3", "1.2.3.0", "24", false},
        {"1.2.3.256", "1.2.3.0", "24", false},
        {"1.2.3.4 ", "1.2.3.0", "24", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchHostRange(c.address, c.host, c.bits), c.match)
            << c.address << " in " << c.host << "/" << c.bits;
    }
}

// Only * is special and stands for any run of bytes, and repeated stars act as one. Letters A to Z
// match either case, and the pattern must cover the whole text, so an empty pattern matches only
// empty text.
TEST(MatchWildcard, Table) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"", "*", true},
        {"anything at all", "*", true},
        {"", "", true},
        {"x", "", false},
        {"failed login", "FAIL*", true},
        {"Disk ERROR 5", "*error*", true},
        {"abc", "*b", false},
        {"abc", "*c", true},
        {"abbbc", "a*c", true},
        {"aab", "*ab", true},
        {"aaab", "*aab", true},  // a correct matcher finds the later start
        {"abcabd", "*abd", true},
        {"mississippi", "m*issip*i", true},
        {"mississippi", "m*issix*i", false},
        {"ABC", "abc", true},
        {"abcd", "abc", false},
        {"ab", "abc", false},
        {"aba", "ab*ba", false},  // head and tail may not overlap
        {"abba", "ab*ba", true},
        {"a*b", "a*b", true},
        {"x*y", "*\\**", false},  // only "*" is special; "\\" is a plain byte
        {"[ok]", "[OK]", true},
        {"\xC4", "\xE4", false},  // only A to Z fold
        {"Unknown", "unknown", true},
        {"", "**", true},
        {"ab", "a**b", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchWildcard(c.text, c.pattern), c.match)
            << "'" << c.text << "' ~ '" << c.pattern << "'";
    }
}

// The 200000 a's contain the 1000 a's everywhere but never the b that must follow, so the first
// call fails; one b at the end makes it match.
TEST(MatchWildcard, LongAdversarialTextStaysFast) {
    // Quadratic matchers take seconds here; this one reads the text once per piece.
    std::string text(200000, 'a');
    std::string pattern = "*" + std::string(1000, 'a') + "b*";
    EXPECT_FALSE(MatchWildcard(text, pattern));
    text += "b";
    EXPECT_TRUE(MatchWildcard(text, pattern));
}

namespace {

// Fills the five matching fields of a filter; every other field keeps its default.
CFilterItem Item(const char* host, const char* bits, const char* facility, const char* severity,
                 const char* message) {
    CFilterItem item;
    item.host = host;
    item.maskBits = bits;
    item.facility = facility;
    item.severity = severity;
    item.message = message;
    return item;
}

struct Event {
    const char* address;
    const char* priority;
    const char* message;
};

// Both forms of the decision: the plain one and the engine's prepared one.
bool Accepts(const CCorvaneDoc& doc, const Event& e) {
    EventFields fields = EventFields::Of(e.address, e.priority, e.message);
    bool plain = FilterAccepts(fields, doc);
    const IpAddress address = IpAddress::Parse(e.address).value_or(IpAddress::FromV4(0xFFFFFFFFu));
    // The filters are prepared again on every call, so each change to doc is seen.
    bool compiled = CompiledFilters(doc).Accepts(address, fields);
    EXPECT_EQ(plain, compiled) << e.address << " " << e.priority << " " << e.message;
    return plain;
}

}  // namespace

// With no include or exclude filters, every event passes.
TEST(FilterDecision, NoFiltersAcceptsEverything) {
    CCorvaneDoc doc;
    EXPECT_TRUE(Accepts(doc, {"1.2.3.4", "Unknown", ""}));
    EXPECT_TRUE(Accepts(doc, {"1.2.3.4", "Kernel.Emergency", "x"}));
}

// Facility is matched against the part before the dot and severity against the part after it, each
// as a wildcard, so "Err*" fits Error; the message test ignores case.
TEST(FilterDecision, IncludeNeedsAllFourConditions) {
    CCorvaneDoc doc;
    doc.includeFilters["one host"] = Item("192.168.1.10", "32", "*", "*", "*");
    EXPECT_TRUE(Accepts(doc, {"192.168.1.10", "User.Notice", "m"}));
    EXPECT_FALSE(Accepts(doc, {"192.168.1.11", "User.Notice", "m"}));

    doc.includeFilters["one host"] = Item("192.168.1.10", "24", "*", "*", "*");
    EXPECT_TRUE(Accepts(doc, {"192.168.1.255", "User.Notice", "m"}));
    EXPECT_FALSE(Accepts(doc, {"192.168.1.9", "User.Notice", "m"}));

    doc.includeFilters["one host"] = Item("0.0.0.0", "0", "Mail", "Err*", "*disk*");
    EXPECT_TRUE(Accepts(doc, {"1.1.1.1", "Mail.Error", "the DISK is full"}));
    EXPECT_FALSE(Accepts(doc, {"1.1.1.1", "Mail.Warning", "the DISK is full"}));
    EXPECT_FALSE(Accepts(doc, {"1.1.1.1", "User.Error", "the DISK is full"}));
    EXPECT_FALSE(Accepts(doc, {"1.1.1.1", "Mail.Error", "memory"}));

    // A second include filter is an alternative.
    doc.includeFilters["another"] = Item("0.0.0.0", "0", "*", "*", "memory");
    EXPECT_TRUE(Accepts(doc, {"1.1.1.1", "Mail.Error", "memory"}));
}

TEST(FilterDecision, ExcludeFiresOnAnyOneCondition) {
    CCorvaneDoc doc;
    doc.excludeFilters["all"] = Item("10.1.1.1", "32", "*", "*", "*");
    EXPECT_FALSE(Accepts(doc, {"8.8.8.8", "User.Notice", "m"}));

    doc.excludeFilters["all"] = Item("255.255.255.255", "32", "Kernel", "Debug", "nomatchtext");
    EXPECT_FALSE(Accepts(doc, {"1.1.1.1", "Kernel.Notice", "m"}));
    EXPECT_FALSE(Accepts(doc, {"1.1.1.1", "User.Debug", "m"}));
    EXPECT_FALSE(Accepts(doc, {"1.1.1.1", "User.Notice", "NoMatchText"}));
    EXPECT_TRUE(Accepts(doc, {"1.1.1.1", "User.Notice", "nomatchtext!"}));
    EXPECT_TRUE(Accepts(doc, {"1.1.1.1", "Unknown", "m"}));

    // Excluded wins over included.
    doc.includeFilters["all"] = Item("0.0.0.0", "0", "*", "*", "*");
    EXPECT_FALSE(Accepts(doc, {"1.1.1.1", "User.Debug", "m"}));
    EXPECT_TRUE(Accepts(doc, {"1.1.1.1", "User.Notice", "m"}));
}

// Unknown fits facility * and severity Unknown, but no named facility and no other severity.
TEST(FilterDecision, UnknownPriorityAndAlertNames) {
    CCorvaneDoc doc;
    doc.includeFilters["f"] = Item("0.0.0.0", "0", "*", "*", "*");
    EXPECT_TRUE(Accepts(doc, {"1.1.1.1", "Unknown", "m"}));
    doc.includeFilters["f"] = Item("0.0.0.0", "0", "Kernel", "*", "*");
    EXPECT_FALSE(Accepts(doc, {"1.1.1.1", "Unknown", "m"}));
    doc.includeFilters["f"] = Item("0.0.0.0", "0", "*", "Unknown", "*");
    EXPECT_TRUE(Accepts(doc, {"1.1.1.1", "Unknown", "m"}));
    doc.includeFilters["f"] = Item("0.0.0.0", "0", "*", "Debug", "*");
    EXPECT_FALSE(Accepts(doc, {"1.1.1.1", "Unknown", "m"}));

    // Facility Alert and severity Alert are different conditions.
    doc.includeFilters["f"] = Item("0.0.0.0", "0", "Alert", "*", "*");
    EXPECT_TRUE(Accepts(doc, {"1.1.1.1", "Alert.Debug", "m"}));
    EXPECT_FALSE(Accepts(doc, {"1.1.1.1", "Kernel.Alert", "m"}));
    doc.includeFilters["f"] = Item("0.0.0.0", "0", "*", "Alert", "*");
    EXPECT_FALSE(Accepts(doc, {"1.1.1.1", "Alert.Debug", "m"}));
    EXPECT_TRUE(Accepts(doc, {"1.1.1.1", "Kernel.Alert", "m"}));
}

TEST(RecordTest, ActionConditionsUseTheSameTest) {
    CActionItem action;
    action.host = "10.0.0.0";
    action.maskBits = "8";
    action.severity = "Critical";
    EventFields hit = EventFields::Of("10.9.9.9", "Security.Critical", "x");
    EventFields miss = EventFields::Of("11.0.0.1", "Security.Critical", "x");
    EXPECT_TRUE(RecordTest(hit, Condition::Of(action)));
    EXPECT_FALSE(RecordTest(miss, Condition::Of(action)));
    EXPECT_TRUE(ExcludeTest(miss, Condition::Of(action)));  // facility "*" alone suffices
}

// ExcludeMatchesEverything names a condition of an exclude filter that every event meets, or
// leaves field and value empty when there is none. When several qualify, Facility is named before
// Severity and Host, as the first case shows.
TEST(ExcludeMatchesEverything, NamesTheConditionThatDropsEveryEvent) {
    struct Case {
        CFilterItem filter;
        std::string field, value;
    };
    const Case cases[] = {
        {{"0.0.0.0", "0", "*", "*", "*CMD*"}, "Facility", "*"},  // the editor's defaults
        {{"255.255.255.255", "32", "Kernel", "**", "x"}, "Severity", "**"},
        {{"255.255.255.255", "32", "Kernel", "Debug", "*"}, "Message", "*"},
        {{"0.0.0.0", "0", "Kernel", "Debug", "x"}, "Host", "0.0.0.0/0"},
        {{"0.0.0.0", "8", "Kernel", "Debug", "x"}, "", ""},
        {{"10.0.0.0", "0", "Kernel", "Debug", "x"}, "", ""},     // from 10.0.0.0 upwards only
        {{"255.255.255.255", "32", "", "Debug", "*x"}, "", ""},  // empty matches empty only
    };
    // Events at the edges: the lowest and the highest address, an Unknown priority, and both empty
    // and non-empty messages.
    const EventFields events[] = {
        EventFields::Of("1.2.3.4", "Unknown", ""),
        EventFields::Of("0.0.0.0", "Kernel.Emergency", "CMD"),
        EventFields::Of("255.255.255.255", "Local7.Debug", "anything at all"),
    };
    for (const Case& c : cases) {
        const MatchAllCondition found = ExcludeMatchesEverything(c.filter);
        EXPECT_EQ(found.field, c.field) << c.filter.message;
        EXPECT_EQ(found.value, c.value) << c.filter.message;
        // An empty result converts to false, and then there is no claim to prove.
        if (!found) continue;
        // It is true: no event gets past the filter.
        CCorvaneDoc doc;
        doc.excludeFilters["f"] = c.filter;
        for (const EventFields& e : events) EXPECT_FALSE(FilterAccepts(e, doc)) << c.field;
    }
}
