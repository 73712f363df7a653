#include "monitor/event_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace corvane;

namespace {

EventRecord Ev(int t, std::string pri, std::string host, std::string msg) {
    return {std::to_string(t), std::move(pri), std::move(host), std::move(msg)};
}

}  // namespace

TEST(EventRows, NewestOnTopAndFieldsKept) {
    EventRows rows;
    rows.PushTop(Ev(100, "Local7.Informational", "10.0.0.5", "a,b"));
    rows.PushTop(Ev(200, "Security.Critical", "h", std::string(5000, 'x')));  // long message block
    ASSERT_EQ(rows.Count(), 2u);
    EXPECT_EQ(rows.Row(0).time, 200);
    EXPECT_EQ(rows.Row(0).message.size(), 5000u);
    EXPECT_EQ(rows.Row(0).severity, SeverityClass::Critical);
    EXPECT_EQ(rows.Record(1), Ev(100, "Local7.Informational", "10.0.0.5", "a,b"));
    EXPECT_EQ(rows.Row(1).severity, SeverityClass::Information);
}

TEST(EventRows, DeleteFindsTopmostOfIdenticalRowsOnly) {
    EventRows rows;
    const EventRecord twin = Ev(5, "User.Notice", "h", "same");
    rows.PushTop(twin);
    rows.PushTop(Ev(6, "User.Notice", "h", "other"));
    rows.PushTop(twin);
    EXPECT_EQ(rows.Find(twin), 0);
    rows.RemoveAt(0);
    EXPECT_EQ(rows.Count(), 2u);
    EXPECT_EQ(rows.Find(twin), 1);  // the lower twin is still there
    rows.RemoveAt(1);
    EXPECT_EQ(rows.Find(twin), -1);
    EXPECT_EQ(rows.Record(0).message, "other");
    // Fields are compared whole: a shifted comma is another event.
    EXPECT_EQ(rows.Find(Ev(6, "User.Notice", "h,other", "")), -1);
}

// Random pushes and removals checked against a plain vector, long enough to
// pass through several compactions.
TEST(EventRows, MatchesPlainListThroughCompactions) {
    EventRows rows;
    std::vector<EventRecord> ref;  // ref[0] is the top row
    std::mt19937 rng(7);
    for (int step = 0; step < 400000; ++step) {
        const int op = static_cast<int>(rng() % 10);
        if (op < 5 || ref.empty()) {
            EventRecord ev = Ev(static_cast<int>(rng() % 50), "Kernel.Warning",
                                "h" + std::to_string(rng() % 3), "m" + std::to_string(rng() % 40));
            rows.PushTop(ev);
            ref.insert(ref.begin(), ev);
        } else if (op < 9) {
            // Delete by fields, like a "Delete:" message.
            EventRecord ev = ref[rng() % ref.size()];
            const long found = rows.Find(ev);
            size_t expect = 0;
            while (!(ref[expect] == ev)) ++expect;
            ASSERT_EQ(found, static_cast<long>(expect)) << "step " << step;
            rows.RemoveAt(static_cast<size_t>(found));
            ref.erase(ref.begin() + static_cast<long>(expect));
        } else {
            const size_t r = rng() % ref.size();
            ASSERT_EQ(rows.Record(r), ref[r]) << "step " << step;
        }
        if (ref.size() > 3000) {
            // Drain from the bottom so dead slots pile up and force compaction.
            while (ref.size() > 100) {
                rows.RemoveAt(ref.size() - 1);
                ref.pop_back();
            }
        }
        ASSERT_EQ(rows.Count(), ref.size());
    }
    for (size_t r = 0; r < ref.size(); ++r) ASSERT_EQ(rows.Record(r), ref[r]);
}
