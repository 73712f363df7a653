/*
 * Tests that deleting report rows removes the matching stored lines from the log files and drops
 * the rows from the loaded ReportData. A report is loaded with LoadReport, and rows are named as a
 * group plus a member, where -1 means the whole group. SelectionForRows turns the rows into a
 * selection, DeleteStoredEvents rewrites the files it is given, and DropRows updates the groups in
 * memory. The tests run the deletion first and the drop second.
 */
#include "reports/report_deletion.h"

#include <gtest/gtest.h>

#include "engine/log_store.h"
#include "report_test_util.h"
#include "reports/report_loader.h"

using namespace corvane;
using corvane::testing::Line;
using corvane::testing::LogFolder;

namespace {

// Loads with a fixed date pattern, a stop flag that is never set, and no progress callback.
ReportData Load(const LogFolder& folder, ReportKind kind, const std::vector<std::string>& logs) {
    std::atomic<bool> stop{false};
    return LoadReport({kind, folder.path.string(), logs, "%Y-%m-%d %H:%M:%S"}, stop, nullptr);
}

// A linear search over the shown order. A missing key records a test failure and returns group 0,
// so the test can go on.
uint32_t GroupOf(const ReportData& data, const std::string& key) {
    for (uint32_t g : data.order()) {
        if (data.group(g).key == key) return g;
    }
    ADD_FAILURE() << "no group " << key;
    return 0;
}

}  // namespace

// Host groups ignore case, so the "router" group also covers "ROUTER" and the later "Router".
TEST(ReportDeletion, HostGroupTakesEveryLineOfThatHostInCoveredLogs) {
    LogFolder folder;
    folder.Write("a.log", Line(1, "User.Debug", "router", "one") +
                              Line(2, "User.Debug", "switch", "two") +
                              Line(3, "User.Debug", "ROUTER", "three"));
    folder.Write("b.log", Line(4, "User.Debug", "router", "four"));
    ReportData data = Load(folder, ReportKind::Host, {"a.log"});
    // An event stored after the report was made goes with its group too.
    folder.Write("a.log", folder.Read("a.log") + Line(5, "Kernel.Alert", "Router", "late"));

    std::vector<ReportRow> rows = {{GroupOf(data, "router"), -1}};
    auto result =
        DeleteStoredEvents({(folder.path / "a.log").string()}, SelectionForRows(data, rows));
    // Three lines go from a.log: router, ROUTER and Router. b.log was not passed in, so its router
    // line stays.
    EXPECT_EQ(result.removed.size(), 3u);
    EXPECT_EQ(folder.Read("a.log"), Line(2, "User.Debug", "switch", "two"));
    EXPECT_EQ(folder.Read("b.log"), Line(4, "User.Debug", "router", "four")) << "not covered";

    DropRows(data, rows);
    ASSERT_EQ(data.order().size(), 1u);
    EXPECT_EQ(data.group(data.order()[0]).key, "switch");
}

TEST(ReportDeletion, ChildRowsRemoveOneLineEachAndTheLastChildTakesItsGroup) {
    LogFolder folder;
    folder.Write("a.log", Line(7, "User.Debug", "h", "dup;x") +
                              Line(7, "User.Debug", "h", "dup;x") +
                              Line(8, "Kernel.Alert", "solo", "only"));
    ReportData data = Load(folder, ReportKind::Host, {"a.log"});
    const uint32_t h = GroupOf(data, "h"), solo = GroupOf(data, "solo");
    // The groups are opened so their members can be named as child rows.
    data.group(h).open = data.group(solo).open = true;
    std::vector<ReportRow> rows = {{h, data.group(h).members[1]},
                                   {solo, data.group(solo).members[0]}};

    auto sel = SelectionForRows(data, rows);
    // Child rows pick single events, so the selection is not a whole-group match.
    EXPECT_FALSE(sel.matchAll);
    // Every log is passed, yet only one of the two identical lines goes, since each child row
    // removes one line.
    auto result = DeleteStoredEvents(logstore::ListLogFiles(folder.path.string()), sel);
    ASSERT_EQ(result.removed.size(), 2u);
    EXPECT_EQ(folder.Read("a.log"), Line(7, "User.Debug", "h", "dup;x"));

    // solo loses its only child, so the group itself goes. h keeps one child and shows as a group
    // row plus that child.
    DropRows(data, rows);
    auto visible = VisibleRows(data);
    ASSERT_EQ(visible.size(), 2u) << "group h with its one remaining child";
    EXPECT_EQ(visible[0], (ReportRow{h, -1}));
    EXPECT_EQ(RowTexts(data, visible[1])[3], "dup;x");
}

TEST(ReportDeletion, DateGroupMatchesBySecond) {
    // UTC fixes the group key: second 100 formats as 1970-01-01 00:01:40.
    setenv("TZ", "UTC", 1);
    tzset();
    LogFolder folder;
    folder.Write("a.log", Line(100, "User.Debug", "a", "x") + Line(100, "User.Info", "b", "y") +
                              Line(101, "User.Debug", "a", "x"));
    ReportData data = Load(folder, ReportKind::TimeDate, {"a.log"});
    std::vector<ReportRow> rows = {{GroupOf(data, "1970-01-01 00:01:40"), -1}};
    auto result =
        DeleteStoredEvents({(folder.path / "a.log").string()}, SelectionForRows(data, rows));
    // Both lines at second 100 go, whatever their priority and host. The line at 101 stays.
    EXPECT_EQ(result.removed.size(), 2u);
    EXPECT_EQ(folder.Read("a.log"), Line(101, "User.Debug", "a", "x"));
}
