// The index must answer exactly what testing every condition answers.
#include "alerts/condition_index.h"

#include <gtest/gtest.h>

#include <random>

using namespace corvane;

namespace {

// Builds a condition from host, mask, facility, severity and message, in that field order.
CFilterItem Item(std::string host, std::string mask, std::string facility, std::string severity,
                 std::string message) {
    return {std::move(host), std::move(mask), std::move(facility), std::move(severity),
            std::move(message)};
}

// Reference answer: compiles each condition on its own and tests the event against it, collecting
// matching indices in ascending order.
std::vector<uint32_t> OneByOne(const std::vector<CFilterItem>& items, const IpAddress& address,
                               const std::string& priority, const std::string& message) {
    const std::string text = address.Text();
    const EventFields fields = EventFields::Of(text, priority, message);
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < items.size(); ++i) {
        if (CompiledCondition(Condition::Of(items[i])).RecordTest(address, fields))
            out.push_back(i);
    }
    return out;
}

// The same question put to the index. The result is compared as a vector, so the index must also
// give the indices in ascending order.
std::vector<uint32_t> Indexed(ConditionIndex& index, const IpAddress& address,
                              const std::string& priority, const std::string& message) {
    std::vector<uint32_t> out;
    const std::string text = address.Text();
    // The priority is passed on its own as well as inside the fields.
    index.Match(address, priority, EventFields::Of(text, priority, message), out);
    return out;
}

}  // namespace

TEST(ConditionIndex, FindsTheConditionsThatHold) {
    const std::vector<CFilterItem> items = {
        Item("0.0.0.0", "0", "*", "*", "*"),                                 // 0: everything
        Item("0.0.0.0", "0", "*", "*", "*failed password*"),                 // 1: a word
        Item("0.0.0.0", "0", "Security", "*", "*"),                          // 2: a facility
        Item("10.0.0.0", "24", "*", "*", "*"),                               // 3: a range
        Item("10.0.0.50", "32", "*", "Error", "*disk*"),                     // 4: all at once
        Item("0.0.0.0", "0", "*", "*", "sshd*"),                             // 5: a head
        Item("0.0.0.0", "0", "*", "*", "*ok"),                               // 6: a short word
        Item("255.255.255.255", "32", "Internal", "*", "no events from *"),  // 7: alerts only
        Item("2001:db8::", "32", "*", "*", "*"),                             // 8: an IPv6 prefix
    };
    ConditionIndex index(items);
    struct Case {
        const char* address;
        const char* priority;
        const char* message;
        // Indices of the conditions that hold, ascending. The cases show that message patterns
        // ignore case, "*ok" needs the end and "sshd*" the start. A priority without a dot, or
        // with extra parts, still passes wildcard fields.
        std::vector<uint32_t> expected;
    } cases[] = {
        {"192.168.1.1", "User.Notice", "nothing", {0}},
        {"192.168.1.1", "Security.Critical", "sshd: FAILED Password for root", {0, 1, 2, 5}},
        {"10.0.0.50", "Local7.Error", "Disk full", {0, 3, 4}},
        {"10.0.0.50", "Local7.Warning", "disk full", {0, 3}},
        {"10.0.1.50", "Local7.Error", "disk full", {0}},
        {"192.168.1.1", "User.Notice", "all ok", {0, 6}},
        {"192.168.1.1", "Unknown", "sshd", {0, 5}},
        {"255.255.255.255", "Internal.Warning", "no events from 10.0.0.1 for 15 minutes", {0, 7}},
        {"192.168.1.1", "Not.In.Table", "failed password", {0, 1}},
        {"2001:db8:1::5", "User.Notice", "disk", {0, 8}},
        {"2001:db9::5", "User.Notice", "disk", {0}},
    };
    for (const Case& c : cases) {
        // Every case's address is a valid literal, so Parse yields a value here.
        const IpAddress address = *IpAddress::Parse(c.address);
        EXPECT_EQ(Indexed(index, address, c.priority, c.message), c.expected) << c.message;
        // The reference must give the same expected list, so a wrong case cannot hide a fault in
        // the index.
        EXPECT_EQ(OneByOne(items, address, c.priority, c.message), c.expected) << c.message;
    }
}

TEST(ConditionIndex, AgreesWithTestingEachConditionOnRandomRulesAndEvents) {
    // A fixed seed makes every run draw the same rules and events.
    std::mt19937 random(20);
    // The words include punctuation, an inner space and a single letter, and one in four is
    // upper-cased, to test case folding and short pieces.
    const std::vector<std::string> words = {"failed",    "Password", "disk",       "error",   "ok",
                                            "sshd[22]:", "root",     "user admin", "timeout", "a"};
    const std::vector<std::string> facilities = {"*",      "Security", "User", "Local7",
                                                 "Kernel", "Sec*",     "*l7"};
    const std::vector<std::string> severities = {"*",     "Error", "Warning", "Informational",
                                                 "Debug", "*al",   "E*"};
    auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
    auto text = [&](int n) {
        std::string t;
        for (int i = 0; i < n; ++i) {
            // Words are joined by a space two times in three and otherwise run together, so
            // patterns can meet events across word boundaries.
            if (!t.empty()) t += random() % 3 ? " " : "";
            std::string w = pick(words);
            if (random() % 4 == 0) {
                for (char& c : w)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            t += w;
        }
        return t;
    };
    for (int round = 0; round < 20; ++round) {
        std::vector<CFilterItem> items;
        for (int i = 0; i < 60; ++i) {
            std::string message;
            // The five message shapes are: anything, contains a word, starts with one piece and
            // then contains another, ends with two words, and equals one word.
            switch (random() % 5) {
                case 0:
                    message = "*";
                    break;
                case 1:
                    message = "*" + text(1) + "*";
                    break;
                case 2:
                    message = text(1) + "*" + text(1) + "*";
                    break;
                case 3:
                    message = "*" + text(2);
                    break;
                default:
                    message = text(1);
                    break;
            }
            const bool anyHost = random() % 2;
            const std::string host = anyHost ? "0.0.0.0"
                                             : "10.0." + std::to_string(random() % 4) + "." +
                                                   std::to_string(random() % 256);
            const std::string mask = anyHost ? "0" : std::to_string(16 + random() % 17);
            items.push_back(Item(host, mask, pick(facilities), pick(severities), message));
        }
        ConditionIndex index(items);
        for (int e = 0; e < 400; ++e) {
            const IpAddress address =
                IpAddress::FromV4((10u << 24) | static_cast<uint32_t>(random() % 1024));
            // Codes from -1 to 191 are decoded, so priorities outside the usual table are tested
            // too.
            const std::string priority = DecodePriority(static_cast<int>(random() % 193) - 1);
            const std::string message = text(static_cast<int>(random() % 6));
            // ASSERT stops at the first disagreement, printing the priority and message that
            // caused it.
            ASSERT_EQ(Indexed(index, address, priority, message),
                      OneByOne(items, address, priority, message))
                << priority << " " << message;
        }
    }
}

TEST(ConditionIndex, NoConditionsMatchNothing) {
    // An index built from no conditions.
    ConditionIndex index(std::vector<CFilterItem>{});
    EXPECT_TRUE(Indexed(index, IpAddress::FromV4(1), "User.Notice", "x").empty());
}
