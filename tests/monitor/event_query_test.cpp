/*
 * Checks the plain-text search helpers and the compiled event matcher. FoldedSearch and
 * EqualsFolded fold only ASCII letters. The matcher that EventMatcher::Compile builds from an
 * EventQuery combines a text or regular-expression search over priority, host and message with
 * severity, facility, host and time conditions, and each part that is set narrows the result.
 * Compile takes the current time, so relative time ranges are fixed at that moment. It returns an
 * error text instead of a matcher when a pattern does not parse.
 */
#include "monitor/event_query.h"

#include <gtest/gtest.h>

#include "monitor/text_search.h"

using namespace corvane;

namespace {

// A row over texts that outlive it.
struct Row {
    std::string priority, host, message;
    int64_t time = 1700000000;
    EventRowView View() const {
        EventRowView v;
        v.time = time;
        v.priority = priority;
        v.host = host;
        v.message = message;
        v.severity = ClassifySeverity(priority);
        return v;
    }
};

// A query that fails to compile fails the test and counts as no match. now defaults to the default
// time of Row, so an unchanged Row always has age zero.
bool Matches(const EventQuery& q, const Row& r, int64_t now = 1700000000) {
    auto m = EventMatcher::Compile(q, now);
    EXPECT_TRUE(m);
    return m && (*m)->Matches(r.View());
}

}  // namespace

TEST(FoldedSearch, FindsAsciiCaseInsensitivelyAndKeepsUtf8Whole) {
    struct Case {
        const char* needle;
        const char* text;
        bool found;
    };
    // The empty needle is found in any text. Finding "abab" in "aababab" needs the search to
    // restart after the partial match that begins at the first "a", and "down" is not found in
    // "dow" because the text ends before the needle does.
    const Case cases[] = {
        {"", "anything", true},
        {"link down", "eth0: Link Down", true},
        {"LINK", "eth0: link up", true},
        {"x", "abc", false},
        {"X", "abx", true},
        {"down", "dow", false},
        {"abab", "aababab", true},
        {"ab", "a", false},
        {"überlauf", "Puffer überlauf", true},
        // Only ASCII letters fold: "Ü" is another sequence than "ü".
        {"überlauf", "Puffer Überlauf", false},
        {"日本", "ログ 日本語", true},
        // A needle byte that starts a sequence never matches inside another one.
        {"\xe6\x97", "\xe6\x9c\xac", false},
        {"ß", "strasse", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FoldedSearch(c.needle).In(c.text), c.found) << c.needle << " in " << c.text;
    }
    EXPECT_TRUE(EqualsFolded("Server-A", "server-a"));
    EXPECT_FALSE(EqualsFolded("10.0.0.1", "10.0.0.10"));
}

TEST(EventQuery, EachPartNarrowsTheEvents) {
    const Row err{"Daemon.Error", "10.0.0.7", "eth0: link down"};
    const Row warn{"Kernel.Warning", "10.0.0.8", "disk almost full"};
    const Row dbg{"Local7.Debug", "router", "link down on port 3"};
    const Row unknown{"Unknown", "10.0.0.7", "garbled"};

    EventQuery q;
    EXPECT_TRUE(q.IsEmpty());
    // An empty query matches every row, including the one with an Unknown priority.
    for (const Row* r : {&err, &warn, &dbg, &unknown}) EXPECT_TRUE(Matches(q, *r));

    q.text = "LINK DOWN";
    EXPECT_TRUE(Matches(q, err));
    EXPECT_FALSE(Matches(q, warn));
    EXPECT_TRUE(Matches(q, dbg));
    q.text = "10.0.0.8";  // the host text is searched too
    EXPECT_TRUE(Matches(q, warn));
    q.text = "kernel.warn";  // and the priority
    EXPECT_TRUE(Matches(q, warn));

    q = {};
    // AtLeast keeps the given class and every worse one, so at Warning the Error and Warning rows
    // pass and the Debug row does not.
    q.severityRule = SeverityRule::AtLeast;
    q.severity = SeverityClass::Warning;
    EXPECT_TRUE(Matches(q, err));
    EXPECT_TRUE(Matches(q, warn));
    EXPECT_FALSE(Matches(q, dbg));
    EXPECT_FALSE(Matches(q, unknown));  // Unknown is not worse than anything
    // Only keeps exactly the given class, so the Error row now drops out.
    q.severityRule = SeverityRule::Only;
    EXPECT_FALSE(Matches(q, err));
    EXPECT_TRUE(Matches(q, warn));
    q.severity = SeverityClass::Unknown;
    EXPECT_TRUE(Matches(q, unknown));

    q = {};
    q.facility = "Daemon";
    EXPECT_TRUE(Matches(q, err));
    EXPECT_FALSE(Matches(q, unknown));
    q = {};
    // Host matching ignores ASCII case, so ROUTER finds the router row.
    q.host = "ROUTER";
    EXPECT_TRUE(Matches(q, dbg));
    q.host = "10.0.0.7";
    EXPECT_TRUE(Matches(q, err));
    EXPECT_FALSE(Matches(q, warn));

    // Everything at once: "from 10.0.0.7 at Error or worse containing 'link down'".
    q.text = "link down";
    q.severityRule = SeverityRule::AtLeast;
    q.severity = SeverityClass::Error;
    EXPECT_TRUE(Matches(q, err));
    EXPECT_FALSE(Matches(q, dbg));
    EXPECT_FALSE(Matches(q, unknown));
}

TEST(EventQuery, TimeRangesAnchorAtCompileTime) {
    const int64_t now = 1700000000;
    Row r{"User.Notice", "h", "m"};
    EventQuery q;
    q.range = TimeRange::LastHour;
    for (auto [age, inside] : std::vector<std::pair<int64_t, bool>>{
             {0, true}, {3600, true}, {3601, false}, {-500, true}}) {
        r.time = now - age;
        EXPECT_EQ(Matches(q, r, now), inside) << age;
    }
    q.range = TimeRange::LastWeek;
    r.time = now - 6 * 86400;
    EXPECT_TRUE(Matches(q, r, now));
    q.range = TimeRange::Custom;
    q.from = now - 10;
    q.to = now - 5;
    // A custom range includes both ends: with from = now - 10 and to = now - 5, ages 10 and 5
    // match, and ages 4 and 11 do not.
    for (auto [age, inside] :
         std::vector<std::pair<int64_t, bool>>{{10, true}, {5, true}, {4, false}, {11, false}}) {
        r.time = now - age;
        EXPECT_EQ(Matches(q, r, now), inside) << age;
    }
}

TEST(EventQuery, RegularExpressionsAreCaseInsensitiveAndBadOnesSayWhy) {
    const Row r{"Daemon.Error", "10.0.0.7", "sshd[42]: Failed password for root"};
    EventQuery q;
    q.regex = true;
    q.text = "failed (password|publickey) for \\w+$";
    EXPECT_TRUE(Matches(q, r));
    // The pattern is anchored at both ends and still matches, so the regular expression is tried
    // against the host on its own, not only against the message.
    q.text = "^10\\.0\\.0\\.[0-9]+$";
    EXPECT_TRUE(Matches(q, r));
    q.text = "accepted";
    EXPECT_FALSE(Matches(q, r));
    // A pattern that backtracking engines take ages to reject is plain work for RE2.
    q.text = "(a+)+$";
    const Row many{"User.Notice", "h", std::string(5000, 'a') + "!"};
    EXPECT_FALSE(Matches(q, many));
    EXPECT_TRUE(Matches(q, {"User.Notice", "h", std::string(5000, 'a')}));

    q.text = "link (down";
    const auto refused = EventMatcher::Compile(q, 0);
    EXPECT_FALSE(refused);
    // A pattern that does not parse gives no matcher, and the error text carries the parser's
    // reason, here an unclosed group.
    EXPECT_NE(refused.error().find("missing )"), std::string::npos) << refused.error();
    q.regex = false;  // the same text searched as plain text is fine
    EXPECT_TRUE(EventMatcher::Compile(q, 0));
}
