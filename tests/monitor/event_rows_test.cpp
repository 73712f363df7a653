#include "monitor/event_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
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

TEST(EventRows, ManyDeletionsNameDistinctSlotsAndRunsOfRows) {
    EventRows rows;
    const EventRecord twin = Ev(5, "User.Notice", "h", "same");
    rows.PushTop(twin);
    rows.PushTop(Ev(6, "User.Notice", "h", "other"));
    rows.PushTop(twin);
    const EventRecord missing = Ev(7, "User.Notice", "h", "gone");
    // Three twins asked for, two stored: the third finds none.
    const std::vector<long> slots = rows.FindSlots({&twin, &missing, &twin, &twin});
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_EQ(slots[0], rows.FindSlot(twin));
    EXPECT_EQ(slots[1], -1);
    EXPECT_GE(slots[2], 0);
    EXPECT_NE(slots[2], slots[0]);
    EXPECT_EQ(slots[3], -1);

    struct Case {
        std::vector<long> rows;
        std::vector<std::pair<long, long>> runs;  // bottom run first
    };
    const Case cases[] = {
        {{}, {}},
        {{4}, {{4, 4}}},
        {{1, 2, 3, 7, 9, 8, 0}, {{7, 9}, {0, 3}}},
        {{5, 5, 6}, {{5, 6}}},
        {{10, 8, 6}, {{10, 10}, {8, 8}, {6, 6}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<long, long>> got;
        for (const RowRun& r : DescendingRowRuns(c.rows)) got.emplace_back(r.first, r.last);
        EXPECT_EQ(got, c.runs);
    }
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

// Filters, holding and "Delete:" of hidden events, checked against a plain
// list through compactions and reorders: the shown rows are always the
// matching, released events, newest first.
TEST(EventRows, ShownRowsFollowFilterAndHoldThroughCompactions) {
    struct Ref {
        EventRecord ev;
        bool held;
    };
    EventRows rows;
    std::vector<Ref> ref;  // ref[0] is the newest event
    std::mt19937 rng(11);
    int wanted = -1;  // host number the filter keeps; -1 keeps all
    auto match = [&](std::string_view host) {
        return wanted < 0 || host == "h" + std::to_string(wanted);
    };
    auto matcher = [&]() -> EventRows::Matcher {
        if (wanted < 0) return nullptr;
        const std::string host = "h" + std::to_string(wanted);
        return [host](const EventRowView& r) { return r.host == host; };
    };
    auto check = [&](int step) {
        std::vector<EventRecord> shown;
        size_t held = 0;
        for (const Ref& r : ref) {
            held += r.held ? 1 : 0;
            if (!r.held && match(r.ev.host)) shown.push_back(r.ev);
        }
        ASSERT_EQ(rows.Count(), shown.size()) << "step " << step;
        ASSERT_EQ(rows.Total(), ref.size()) << "step " << step;
        ASSERT_EQ(rows.Held(), held) << "step " << step;
        for (size_t i = 0; i < shown.size(); i += 1 + shown.size() / 7)
            ASSERT_EQ(rows.Record(i), shown[i]) << "step " << step;
    };
    for (int step = 0; step < 160000; ++step) {
        const int op = static_cast<int>(rng() % 100);
        if (op < 55 || ref.empty()) {
            EventRecord ev = Ev(static_cast<int>(rng() % 30), "Kernel.Warning",
                                "h" + std::to_string(rng() % 4), "m" + std::to_string(rng() % 20));
            const bool shown = rows.PushTop(ev);
            ref.insert(ref.begin(), {ev, rows.Holding()});
            ASSERT_EQ(shown, !rows.Holding() && match(ev.host));
        } else if (op < 90) {
            // "Delete:" of any event, shown or hidden: the newest identical one goes.
            const EventRecord ev = ref[rng() % ref.size()].ev;
            const long slot = rows.FindSlot(ev);
            ASSERT_GE(slot, 0);
            rows.RemoveSlot(static_cast<size_t>(slot));
            size_t i = 0;
            while (!(ref[i].ev == ev)) ++i;
            ref.erase(ref.begin() + static_cast<long>(i));
        } else if (op < 94) {
            wanted = static_cast<int>(rng() % 5) - 1;
            rows.ApplyMatches(matcher());
        } else if (op < 97) {
            if (rows.Holding()) {
                rows.SetHolding(false);
                rows.ReleaseHeld();
                for (Ref& r : ref) r.held = false;
            } else {
                rows.SetHolding(true);
            }
        }
        if (step == 3000 || step == 155000) {
            // Reverse every event, as a sort would (only twice: it also sweeps out
            // the dead slots that compaction needs). A sort releases held events first.
            rows.SetHolding(false);
            rows.ReleaseHeld();
            for (Ref& r : ref) r.held = false;
            std::vector<uint32_t> order(rows.Total());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = static_cast<uint32_t>(order.size() - 1 - i);
            rows.Rearrange(order);
            std::reverse(ref.begin(), ref.end());
        }
        if (ref.size() > 1000) {
            // Remove the oldest events so dead slots pile up and force compaction.
            while (ref.size() > 100) {
                rows.RemoveSlot(static_cast<size_t>(rows.FindSlot(ref.back().ev)));
                // The newest identical event went; drop it from the reference.
                const EventRecord gone = ref.back().ev;
                size_t i = 0;
                while (!(ref[i].ev == gone)) ++i;
                ref.erase(ref.begin() + static_cast<long>(i));
            }
        }
        if (step % 37 == 0 || op >= 90) check(step);
    }
    check(-1);
}

TEST(EventRows, ObserverSeesEveryEventShownOrNot) {
    struct Log : IEventRowsObserver {
        std::vector<std::string> lines;
        void RowAdded(const EventRowView& r) override {
            lines.push_back("+" + std::string(r.message));
        }
        void RowRemoved(const EventRowView& r) override {
            lines.push_back("-" + std::string(r.message));
        }
        void RowsCleared() override { lines.push_back("clear"); }
    } log;
    EventRows rows;
    rows.SetObserver(&log);
    rows.SetMatcher([](const EventRowView& r) { return r.message == "a"; });
    rows.PushTop(Ev(1, "User.Notice", "h", "a"));
    rows.PushTop(Ev(2, "User.Notice", "h", "b"));  // hidden by the filter
    EXPECT_EQ(rows.Count(), 1u);
    EXPECT_EQ(rows.Find(Ev(2, "User.Notice", "h", "b")), -1);  // no shown row
    const long slot = rows.FindSlot(Ev(2, "User.Notice", "h", "b"));
    ASSERT_GE(slot, 0);
    EXPECT_EQ(rows.RowOfSlot(static_cast<size_t>(slot)), -1);
    rows.RemoveSlot(static_cast<size_t>(slot));
    rows.Clear();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"+a", "+b", "-b", "clear"}));
}
