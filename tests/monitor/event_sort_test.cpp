/*
 * Checks how event rows are ordered by column. HostSortKey packs a dotted IPv4 address into one
 * 32-bit number and gives every other host the largest value. SortEventRows orders an EventRows
 * list by a column and a direction, and EventSortState follows header clicks. Rows are filled with
 * PushTop, so the latest push is row 0, and they are read back through the Column helper.
 */
#include "monitor/event_sort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace corvane;

namespace {

// Reads one column's text from each view that rows.Views() yields, in that order, so a test can
// compare a whole column with one vector.
std::vector<std::string> Column(const EventRows& rows, EventColumn c) {
    std::vector<std::string> out;
    for (const EventRowView& v : rows.Views()) {
        switch (c) {
            case EventColumn::Date:
                out.emplace_back(v.timeText);
                break;
            case EventColumn::Priority:
                out.emplace_back(v.priority);
                break;
            case EventColumn::Host:
                out.emplace_back(v.host);
                break;
            case EventColumn::Message:
                out.emplace_back(v.message);
                break;
        }
    }
    return out;
}

}  // namespace

TEST(EventSort, HostKeys) {
    struct Case {
        const char* host;
        uint32_t key;
    } cases[] = {
        {"10.0.0.2", 0x0A000002u},        {"10.0.0.10", 0x0A00000Au},
        {"255.255.255.254", 0xFFFFFFFEu}, {"0.0.0.0", 0u},
        {"server1", 0xFFFFFFFFu},         {"", 0xFFFFFFFFu},
        {"10.0.0", 0xFFFFFFFFu},          {"10.0.0.1.", 0xFFFFFFFFu},
        {"10.0.0.256", 0xFFFFFFFFu},      {"1.2.3.4x", 0xFFFFFFFFu},
        {"01.2.3.4", 0x01020304u},        {"1..3.4", 0xFFFFFFFFu},
        {"::ffff:1.2.3.4", 0xFFFFFFFFu},  {"2001:db8::1", 0xFFFFFFFFu},
    };
    for (const Case& c : cases) EXPECT_EQ(HostSortKey(c.host), c.key) << c.host;
}

TEST(EventSort, SharedDirectionFirstClickDescends) {
    // Click returns true for ascending. The first click gives descending, a click on a new column
    // gives ascending, and a second click on the same column flips it.
    EventSortState s;
    EXPECT_FALSE(s.Click(2));  // first click on any column: descending
    EXPECT_TRUE(s.Click(0));   // another column: ascending
    EXPECT_FALSE(s.Click(0));
    EXPECT_EQ(s.column, 0);
}

TEST(EventSort, HostAscendingNumbersThenNames) {
    EventRows rows;
    for (const char* h :
         {"server1", "10.0.0.10", "10.0.0.2", "192.168.1.1", "alpha", "9.255.0.1"}) {
        rows.PushTop("1700000000", "Kernel.Error", h, "m");
    }
    SortEventRows(rows, EventColumn::Host, true);
    EXPECT_EQ(Column(rows, EventColumn::Host),
              (std::vector<std::string>{"9.255.0.1", "10.0.0.2", "10.0.0.10", "192.168.1.1",
                                        "alpha", "server1"}));
    SortEventRows(rows, EventColumn::Host, false);
    EXPECT_EQ(Column(rows, EventColumn::Host),
              (std::vector<std::string>{"server1", "alpha", "192.168.1.1", "10.0.0.10", "10.0.0.2",
                                        "9.255.0.1"}));
}

TEST(EventSort, DateByRawTimeNotText) {
    EventRows rows;
    // As text "999999999" > "1700000000"; as time it is earlier.
    for (const char* t : {"1700000000", "999999999", "1700000005", "86400"})
        rows.PushTop(t, "Kernel.Error", "h", "m");
    // Date sorts by the parsed number, so 86400 comes first.
    SortEventRows(rows, EventColumn::Date, true);
    EXPECT_EQ(Column(rows, EventColumn::Date),
              (std::vector<std::string>{"86400", "999999999", "1700000000", "1700000005"}));
}

TEST(EventSort, TextColumnsBytewiseAndStable) {
    EventRows rows;
    rows.PushTop("1", "b", "h", "first b");
    rows.PushTop("2", "B", "h", "x");
    rows.PushTop("3", "b", "h", "second b");
    rows.PushTop("4", "\xe9t\xe9", "h", "high byte");
    rows.PushTop("5", "a", "h", "y");
    // PushTop puts each row above the earlier ones, so before the sort the rows read a, the
    // high-byte text, second b, B, first b. Bytes compare unsigned: B (0x42) comes before a and b,
    // and 0xE9 comes after every ASCII letter.
    SortEventRows(rows, EventColumn::Priority, true);
    EXPECT_EQ(Column(rows, EventColumn::Priority),
              (std::vector<std::string>{"B", "a", "b", "b", "\xe9t\xe9"}));
    // Equal keys keep their order (row order before the sort: "second b" above "first b").
    EXPECT_EQ(Column(rows, EventColumn::Message)[2], "second b");
    EXPECT_EQ(Column(rows, EventColumn::Message)[3], "first b");
}

TEST(EventSort, SortedListKeepsFindRemoveAndNewRowsOnTop) {
    EventRows rows;
    for (int i = 0; i < 100; ++i)
        rows.PushTop(std::to_string(1000 + (i * 37) % 100), "Kernel.Error", "h",
                     "m" + std::to_string(i));
    SortEventRows(rows, EventColumn::Date, true);
    ASSERT_EQ(rows.Count(), 100u);
    EXPECT_EQ(rows.Row(0).time, 1000);
    EXPECT_EQ(rows.Row(99).time, 1099);
    // Find takes a record and returns its row index, or -1 once the record has been removed.
    const EventRecord r50 = rows.Record(50);
    EXPECT_EQ(rows.Find(r50), 50);
    rows.RemoveAt(50);
    EXPECT_EQ(rows.Find(r50), -1);
    // The new row lands at row 0 and the old first row moves to 1, leaving 100 rows after one
    // removal and one push.
    rows.PushTop("5", "Kernel.Error", "h", "new");
    EXPECT_EQ(rows.Row(0).message, "new");
    EXPECT_EQ(rows.Row(1).time, 1000);
    EXPECT_EQ(rows.Count(), 100u);
}
