/*
 * Tests the per-host and per-time statistics that EventStats builds while it observes an EventRows
 * list, and the slot_scan passes that walk every stored row in steps. Rows are pushed with PushTop
 * and taken out with RemoveSlot or Clear. Each change reaches the observer whether or not the row
 * is visible, and both HostStats and the time buckets follow adds as well as removals. FilterScan
 * and TopScan are stepped with Step, which returns true once the pass is done.
 */
#include "monitor/event_stats.h"

#include <gtest/gtest.h>

#include "monitor/slot_scan.h"

using namespace corvane;

namespace {
// Builds a record whose time is written as decimal text, the way stored rows hold it.
EventRecord Ev(int64_t t, std::string pri, std::string host, std::string msg) {
    return {std::to_string(t), std::move(pri), std::move(host), std::move(msg)};
}
}  // namespace

TEST(EventStats, HostsFollowEventsInAndOut) {
    EventRows rows;
    EventStats stats;
    rows.SetObserver(&stats);
    // Hidden events count as well: the table is about what is stored.
    rows.SetMatcher([](const EventRowView&) { return false; });
    rows.PushTop(Ev(200, "Daemon.Error", "10.0.0.7", "a"));
    rows.PushTop(Ev(100, "Daemon.Error", "10.0.0.7", "b"));
    rows.PushTop(Ev(300, "User.Notice", "10.0.0.7", "c"));
    rows.PushTop(Ev(150, "User.Notice", "router", "d"));
    const HostStats* h = stats.Hosts().Find("10.0.0.7");
    ASSERT_TRUE(h);
    // firstSeen and lastSeen are the smallest and largest event times, not the first and last
    // pushed: 100 and 300 here. Daemon.Error counts as Error and User.Notice counts as Notice.
    EXPECT_EQ(h->firstSeen, 100);
    EXPECT_EQ(h->lastSeen, 300);
    EXPECT_EQ(h->total, 3);
    EXPECT_EQ(h->counts[static_cast<int>(SeverityClass::Error)], 2);
    EXPECT_EQ(h->counts[static_cast<int>(SeverityClass::Notice)], 1);

    const uint64_t before = stats.Version();
    rows.RemoveSlot(static_cast<size_t>(rows.FindSlot(Ev(150, "User.Notice", "router", "d"))));
    // Version grows on each change, so a reader can tell that a removal happened. router had only
    // one event, so its entry goes with it.
    EXPECT_GT(stats.Version(), before);
    EXPECT_EQ(stats.Hosts().Find("router"), nullptr);  // left with its last event
    EXPECT_EQ(stats.Hosts().Size(), 1u);
    rows.Clear();
    EXPECT_EQ(stats.Hosts().Size(), 0u);
}

TEST(EventStats, HostSortAndSilenceTexts) {
    std::vector<HostStats> hosts(4);
    hosts[0].host = "10.0.0.10";
    hosts[0].lastSeen = 50;
    hosts[0].total = 5;
    hosts[1].host = "server";
    hosts[1].lastSeen = 10;
    hosts[1].total = 5;
    hosts[2].host = "10.0.0.2";
    hosts[2].lastSeen = 90;
    hosts[2].total = 1;
    hosts[3].host = "10.0.0.9";
    hosts[3].lastSeen = 90;
    hosts[3].total = 7;
    auto names = [&] {
        std::string s;
        for (const auto& h : hosts) s += h.host + " ";
        return s;
    };
    SortHosts(hosts, static_cast<int>(HostColumn::Host), true);
    EXPECT_EQ(names(), "10.0.0.2 10.0.0.9 10.0.0.10 server ");
    SortHosts(hosts, static_cast<int>(HostColumn::Total), false);
    // Descending by total: 7 first, then the two hosts with 5 in host order, then 1.
    EXPECT_EQ(names(), "10.0.0.9 10.0.0.10 server 10.0.0.2 ");  // ties by host
    SortHosts(hosts, static_cast<int>(HostColumn::SilentFor), false);
    // Silence is judged from lastSeen, so server, last seen at 10, comes first, and the two hosts
    // last seen at 90 tie and fall back to host order.
    EXPECT_EQ(names(), "server 10.0.0.10 10.0.0.2 10.0.0.9 ");  // longest silence first

    for (auto [secs, text] :
         std::vector<std::pair<int64_t, std::string>>{{-5, "0 s"},
                                                      {59, "59 s"},
                                                      {60, "1 min"},
                                                      {3599, "59 min"},
                                                      {3600 + 5 * 60, "1 h 5 min"},
                                                      {2 * 86400 + 4 * 3600 + 59, "2 d 4 h"}}) {
        // A negative input prints as 0 s. Below a minute the text shows seconds, below an hour
        // whole minutes with the seconds dropped, below a day hours and minutes, and beyond that
        // only days and hours.
        EXPECT_EQ(FormatSilence(secs), text) << secs;
    }
}

TEST(EventStats, BucketsCountPerMinuteAndHourBySeverity) {
    EventRows rows;
    EventStats stats;
    rows.SetObserver(&stats);
    // 1700006400 is a multiple of 3600, so now closes both its minute and its hour.
    const int64_t now = 1700006399;  // last second of an hour
    rows.PushTop(Ev(now, "Daemon.Error", "h", "a"));
    rows.PushTop(Ev(now - 30, "Daemon.Error", "h", "b"));  // the same minute
    rows.PushTop(Ev(now - 60, "User.Notice", "h", "c"));
    rows.PushTop(Ev(now - 3600, "User.Notice", "h", "d"));  // previous hour, 60 minutes ago
    rows.PushTop(Ev(now + 120, "User.Notice", "h", "future"));

    // Series(end, width, count) gives count buckets of width seconds, the last one holding end.
    // Index 59 is the minute starting at 1700006340 and holds a and b; index 58 holds c.
    const auto minutes = stats.Buckets().Series(now, 60, 60);
    ASSERT_EQ(minutes.size(), 60u);
    EXPECT_EQ(minutes[59][static_cast<int>(SeverityClass::Error)], 2);
    EXPECT_EQ(minutes[58][static_cast<int>(SeverityClass::Notice)], 1);
    int total = 0;
    for (const auto& m : minutes)
        for (int c : m) total += c;
    EXPECT_EQ(total, 3);  // "d" is 60 minutes back, "future" ahead: both outside

    // In the hourly series, index 167 holds a, b and c, and d falls into 166 as the last second of
    // the previous hour.
    const auto hours = stats.Buckets().Series(now, 3600, 168);
    EXPECT_EQ(hours[167][static_cast<int>(SeverityClass::Error)], 2);
    EXPECT_EQ(hours[167][static_cast<int>(SeverityClass::Notice)], 1);
    EXPECT_EQ(hours[166][static_cast<int>(SeverityClass::Notice)], 1);

    rows.RemoveSlot(static_cast<size_t>(rows.FindSlot(Ev(now, "Daemon.Error", "h", "a"))));
    // Removing a takes it back out of its minute.
    EXPECT_EQ(stats.Buckets().Series(now, 60, 1)[0][static_cast<int>(SeverityClass::Error)], 1);
    // Times before 1970 fall in their own minute, not in minute 0.
    rows.PushTop(Ev(-30, "User.Notice", "h", "old"));
    // -30 and -1 share the minute from -60 to -1.
    EXPECT_EQ(stats.Buckets().Series(-1, 60, 1)[0][static_cast<int>(SeverityClass::Notice)], 1);
}

TEST(SlotScan, FilterAndTopPassesSurviveReordersMidway) {
    EventRows rows;
    for (int i = 0; i < 5000; ++i) {
        // One row in ten (i % 10 == 0) says link down, 500 of the 5000. Every third row, starting
        // with row 0, is an Error, and hosts cycle through seven addresses.
        rows.PushTop(Ev(1000 + i, i % 3 ? "User.Notice" : "Daemon.Error",
                        "10.0.0." + std::to_string(i % 7),
                        i % 10 == 0 ? "link down" : "msg " + std::to_string(i % 50)));
    }
    EventQuery q;
    q.text = "LINK";
    // The query text LINK still matches link down, so the match ignores case.
    auto matcher = EventMatcher::Compile(q, 0).value();
    FilterScan scan(rows, matcher);
    // One step of 1000 does not finish a pass over 5000 rows.
    EXPECT_FALSE(scan.Step(1000));
    // A sort in the middle of the pass: it starts over and still ends right.
    std::vector<uint32_t> order(rows.Total());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<uint32_t>(order.size() - 1 - i);
    rows.Rearrange(order);
    while (!scan.Step(700)) {
    }
    rows.PushTop(Ev(9999, "User.Notice", "h", "link down late"));  // after the pass began
    rows.ApplyMatches([matcher](const EventRowView& r) { return matcher->Matches(r); },
                      scan.Matches());
    // 501 is the 500 link down rows plus the row pushed after the pass began, and every visible
    // row contains link.
    EXPECT_EQ(rows.Count(), 501u);
    for (size_t r = 0; r < rows.Count(); ++r)
        ASSERT_NE(rows.Row(r).message.find("link"), std::string_view::npos);

    // Only events at time 5000 or later count: rows i = 4000 to 4999 plus the late one, hidden
    // rows included. 1000 rows over seven hosts give 143 to six of them, and h adds an eighth
    // entry.
    TopScan top(rows, 1000 + 4000);
    while (!top.Step(300)) {
    }
    const auto hosts = top.Hosts();
    ASSERT_EQ(hosts.size(), 8u);  // seven hosts plus "h"
    EXPECT_EQ(hosts[0].count, 143);
    const auto messages = top.Messages();
    // Messages are cut to ten entries although more than forty distinct texts qualify. link down
    // occurs 100 times, and each msg N whose N is not a multiple of 10 occurs 20 times.
    ASSERT_EQ(messages.size(), 10u);
    EXPECT_EQ(messages[0], (TopEntry{"link down", 100}));
    EXPECT_EQ(messages[1].count, 20);  // each "msg N" of the range
}
