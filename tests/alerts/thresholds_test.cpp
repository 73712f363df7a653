/*
 * Checks ThresholdWatch and WindowCount. ThresholdWatch counts accepted events that match a named
 * filter within a window of minutes and raises an alert when a rule's count is reached.
 * WindowCount is the counter with a rest period that the last test drives directly. Each
 * ThresholdWatch test builds its rules through the Watch helper, which hands them to SetRules with
 * two fixed filters. It then feeds events one at a time at explicit times and compares the alerts
 * returned. After firing, a rule rests for its window, a per-host rule counts each sender address
 * apart, and Sweep keeps counts still inside the window.
 */
#include "alerts/thresholds.h"

#include <gtest/gtest.h>

using namespace corvane;

namespace {

constexpr int64_t T0 = 1700000000;

// Record fields go in the order time text, priority, address, message. The address is copied into
// the record before it is moved into e.address, so both hold it.
AcceptedEvent Event(std::string message, std::string address = "10.0.0.7",
                    std::string priority = "Security.Notice") {
    AcceptedEvent e;
    e.record = {std::to_string(T0), std::move(priority), address, std::move(message)};
    e.address = std::move(address);
    return e;
}

// The two filters rules may name: a message pattern and a facility. The tests show the pattern
// matching whatever the case, since both "Failed password" and "failed password" count.
std::map<std::string, CFilterItem> Filters() {
    CFilterItem failed;
    failed.message = "*failed password*";
    CFilterItem internal;
    internal.facility = "Internal";
    return {{"Failed logins", failed}, {"Alerts", internal}};
}

struct Watch {
    // SetRules takes the rules and the filter map, and fills missing with the names of rules whose
    // filter the map lacks.
    explicit Watch(std::vector<ThresholdRule> rules) { watch.SetRules(rules, Filters(), &missing); }
    std::vector<Alert> Count(const AcceptedEvent& e, int64_t time) {
        std::vector<Alert> out;
        watch.Count(e, time, out);
        return out;
    }
    ThresholdWatch watch;
    std::vector<std::string> missing;
};

}  // namespace

// Rules read as filter name, count, minutes and per host. Nineteen matches and one non-matching
// event raise nothing; the twentieth match fires. The rest then lasts 300 s from T0+20. Matches
// seen while resting are not kept, so twenty fresh matches from T0+320 are needed.
TEST(ThresholdWatch, TheNthEventWithinTheWindowRaisesOneAlertThenTheRuleRests) {
    Watch w({{"Failed logins", 20, 5, false}});
    const AcceptedEvent failed = Event("sshd: Failed password for root");
    for (int i = 0; i < 19; ++i) ASSERT_TRUE(w.Count(failed, T0 + i).empty()) << i;
    EXPECT_TRUE(w.Count(Event("sshd: Accepted password"), T0 + 19).empty());
    const Alert reached{T0 + 20, InternalLevel::Warning, "Failed logins: 20 events in 5 minutes"};
    EXPECT_EQ(w.Count(failed, T0 + 20), std::vector<Alert>{reached});
    // Resting for the window: a hundred more raise nothing.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(w.Count(failed, T0 + 21 + i).empty());
    // Re-armed after the window: counting starts from nothing.
    for (int i = 0; i < 19; ++i) ASSERT_TRUE(w.Count(failed, T0 + 320 + i).empty());
    EXPECT_EQ(w.Count(failed, T0 + 340).size(), 1u);
}

TEST(ThresholdWatch, EventsOlderThanTheWindowDoNotCount) {
    Watch w({{"Failed logins", 3, 1, false}});
    const AcceptedEvent failed = Event("Failed password");
    EXPECT_TRUE(w.Count(failed, T0).empty());
    EXPECT_TRUE(w.Count(failed, T0 + 30).empty());
    EXPECT_TRUE(w.Count(failed, T0 + 60).empty());   // the first is 60 s old: out
    EXPECT_EQ(w.Count(failed, T0 + 89).size(), 1u);  // 30, 60, 89
}

TEST(ThresholdWatch, PerHostCountsEachSenderApart) {
    // A per-host rule of 3 and an overall rule of 5 on one filter. Alerts come in rule order, and
    // the per-host message ends with the sender's address as given. b's alert does not rest the
    // rule for a, so a's third event still fires.
    Watch w({{"Failed logins", 3, 5, true}, {"Failed logins", 5, 5, false}});
    const AcceptedEvent a = Event("Failed password", "10.0.0.1");
    const AcceptedEvent b = Event("Failed password", "2001:db8::2");
    EXPECT_TRUE(w.Count(a, T0).empty());
    EXPECT_TRUE(w.Count(b, T0).empty());
    EXPECT_TRUE(w.Count(a, T0).empty());
    EXPECT_TRUE(w.Count(b, T0).empty());
    // Fifth in all, third of b: both rules fire, each with its message.
    std::vector<Alert> alerts = w.Count(b, T0 + 1);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].message, "Failed logins: 3 events in 5 minutes from 2001:db8::2");
    EXPECT_EQ(alerts[1].message, "Failed logins: 5 events in 5 minutes");
    EXPECT_EQ(w.Count(a, T0 + 2)[0].message, "Failed logins: 3 events in 5 minutes from 10.0.0.1");
}

// A rule on the Internal facility counts events with an Internal priority like any others. Here
// the second one, five seconds later, reaches the count of 2.
TEST(ThresholdWatch, AlertsCanBeCountedToo) {
    Watch w({{"Alerts", 2, 10, false}});
    AcceptedEvent alert =
        Event("no events from 10.0.0.1 for 15 minutes", "corvane", "Internal.Warning");
    EXPECT_TRUE(w.Count(alert, T0).empty());
    EXPECT_EQ(w.Count(alert, T0 + 5)[0].message, "Alerts: 2 events in 10 minutes");
}

// A count of 1 fires on the very first matching event. This shows the remaining rule still works
// after the other was left out.
TEST(ThresholdWatch, ARuleWithoutItsFilterIsLeftOutAndNamed) {
    Watch w({{"Gone", 1, 5, false}, {"Failed logins", 1, 5, false}});
    EXPECT_EQ(w.missing, std::vector<std::string>{"Gone"});
    EXPECT_EQ(w.Count(Event("failed password"), T0).size(), 1u);
}

TEST(ThresholdWatch, SweepKeepsWhatIsStillInTheWindow) {
    Watch w({{"Failed logins", 5, 1, true}});
    for (int i = 0; i < 1000; ++i) {
        // i % 250 spreads the 1000 events over 250 senders, four each, all at T0.
        w.Count(Event("failed password", "10.0.3." + std::to_string(i % 250)), T0);
    }
    w.watch.Sweep(T0 + 59);
    // Four of each sender are still within the window: the fifth completes it.
    EXPECT_EQ(w.Count(Event("failed password", "10.0.3.249"), T0 + 59).size(), 1u);
    w.watch.Sweep(T0 + 120);
    // After the sweep at T0+120 nothing from T0 is left, so this is a first event again.
    EXPECT_TRUE(w.Count(Event("failed password", "10.0.3.1"), T0 + 121).empty());
}

// Add reports whether this event completes the count. With a count of 1 every event would fire but
// for the rest that follows each firing.
TEST(WindowCount, AClockSetBackEndsTheRest) {
    WindowCount c;
    EXPECT_TRUE(c.Add(T0, 1, 60));
    EXPECT_FALSE(c.Add(T0 + 30, 1, 60));   // resting
    EXPECT_TRUE(c.Add(T0 - 3600, 1, 60));  // an hour back: not resting for an hour
}
