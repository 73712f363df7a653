/*
 * Tests LoadReport, which reads the checked log files of a folder, splits each stored line into
 * time, priority, host and message, and groups the events by the field the report kind names. The
 * fixture writes two dated logs, with TZ set to UTC. Rows opens every group and flattens
 * VisibleRows into pipe-joined texts, so a whole report can be compared in one step. The remaining
 * tests cover the case rules for grouping, which files are read, the progress callback, stopping,
 * and malformed lines.
 */
#include "reports/report_loader.h"

#include <gtest/gtest.h>

#include <thread>

#include "report_test_util.h"
#include "reports/report_deletion.h"

using namespace corvane;
using corvane::testing::Line;
using corvane::testing::LogFolder;

namespace {

const char* kPattern = "%Y-%m-%d %H:%M:%S";

// Every visible row as "c0|c1|c2|c3", groups opened first.
std::vector<std::string> Rows(ReportData& data) {
    for (uint32_t g : data.order()) data.group(g).open = true;
    std::vector<std::string> out;
    for (const auto& row : VisibleRows(data)) {
        auto t = RowTexts(data, row);
        // Group rows put the key in column 0 and leave the others blank. Child rows leave column 0
        // blank and fill the other columns in the kind's order.
        out.push_back(t[0] + "|" + t[1] + "|" + t[2] + "|" + t[3]);
    }
    return out;
}

ReportData Load(const LogFolder& folder, ReportKind kind, std::vector<std::string> logs,
                std::vector<int>* progress = nullptr) {
    std::atomic<bool> stop{false};
    ReportRequest request{kind, folder.path.string(), std::move(logs), kPattern};
    return LoadReport(request, stop, [&](int p) {
        // Values are recorded only when the caller passed a vector.
        if (progress) progress->push_back(p);
    });
}

class ReportLoader : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        // Under UTC, 1704103200 shows as 2024-01-01 10:00:00. The message "a;b, c" comes back
        // whole, so the commas inside it do not split it further. MyHost and myhost differ only in
        // case.
        folder.Write("2024-01-01.log", Line(1704103200, "User.Debug", "10.0.0.1", "a;b, c") +
                                           Line(1704103201, "Kernel.Alert", "MyHost", "disk full") +
                                           Line(1704103201, "User.Debug", "myhost", "disk full"));
        folder.Write("2024-01-02.log", Line(1704189600, "Kernel.Alert", "10.0.0.1", "a;b, c"));
    }
    LogFolder folder;
    std::vector<std::string> all{"2024-01-01.log", "2024-01-02.log"};
};

}  // namespace

// The expected lists fix the order of the groups and of the children inside each group. The
// TimeDate report groups on the formatted time and shows priority, host and message in its
// children.
TEST_F(ReportLoader, FourKindsGroupAndOrderTheirColumns) {
    struct Case {
        ReportKind kind;
        std::vector<std::string> rows;
    } cases[] = {
        {ReportKind::Host,
         {"MyHost|||", "|2024-01-01 10:00:01|Kernel.Alert|disk full",
          "|2024-01-01 10:00:01|User.Debug|disk full", "10.0.0.1|||",
          "|2024-01-01 10:00:00|User.Debug|a;b, c", "|2024-01-02 10:00:00|Kernel.Alert|a;b, c"}},
        {ReportKind::Message,
         {"disk full|||", "|2024-01-01 10:00:01|Kernel.Alert|MyHost",
          "|2024-01-01 10:00:01|User.Debug|myhost", "a;b, c|||",
          "|2024-01-01 10:00:00|User.Debug|10.0.0.1",
          "|2024-01-02 10:00:00|Kernel.Alert|10.0.0.1"}},
        {ReportKind::Priority,
         {"Kernel.Alert|||", "|2024-01-01 10:00:01|MyHost|disk full",
          "|2024-01-02 10:00:00|10.0.0.1|a;b, c", "User.Debug|||",
          "|2024-01-01 10:00:00|10.0.0.1|a;b, c", "|2024-01-01 10:00:01|myhost|disk full"}},
        {ReportKind::TimeDate,
         {"2024-01-02 10:00:00|||", "|Kernel.Alert|10.0.0.1|a;b, c", "2024-01-01 10:00:01|||",
          "|Kernel.Alert|MyHost|disk full", "|User.Debug|myhost|disk full",
          "2024-01-01 10:00:00|||", "|User.Debug|10.0.0.1|a;b, c"}},
    };
    for (const auto& c : cases) {
        ReportData data = Load(folder, c.kind, all);
        // Four events are read across the two files.
        EXPECT_EQ(data.eventCount(), 4u);
        EXPECT_EQ(Rows(data), c.rows) << ReportNames[static_cast<int>(c.kind)];
    }
    // Spot checks on column names for the kinds where Host or Date moves.
    EXPECT_STREQ(ReportHeaders(ReportKind::Message)[3], "Host");
    EXPECT_STREQ(ReportHeaders(ReportKind::Priority)[2], "Host");
    EXPECT_STREQ(ReportHeaders(ReportKind::TimeDate)[0], "Date");
}

TEST_F(ReportLoader, HostsGroupIgnoringCaseOtherKeysExactly) {
    // "MYHOST" joins the existing host group, while "user.debug" and "Disk Full" start new groups.
    // So the Message and Priority reports each have 3 groups.
    folder.Write("2024-01-03.log", Line(1, "user.debug", "MYHOST", "Disk Full"));
    all.push_back("2024-01-03.log");
    ReportData hosts = Load(folder, ReportKind::Host, all);
    ASSERT_EQ(hosts.order().size(), 2u);
    const auto& grp = hosts.group(hosts.order()[0]);
    // The group takes its name from the first spelling read, because 2024-01-01.log is read before
    // 2024-01-03.log.
    EXPECT_EQ(grp.key, "MyHost") << "the first spelling read names the group";
    EXPECT_EQ(grp.members.size(), 3u) << "opening shows every spelling the group holds";

    EXPECT_EQ(Load(folder, ReportKind::Message, all).order().size(), 3u);
    EXPECT_EQ(Load(folder, ReportKind::Priority, all).order().size(), 3u);
}

TEST_F(ReportLoader, OnlyCheckedLogsAreReadAndLaterFilesHoldProgressBack) {
    std::vector<int> progress;
    ReportData one = Load(folder, ReportKind::Host, {"2024-01-02.log"}, &progress);
    EXPECT_EQ(one.eventCount(), 1u);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    // Progress never goes backwards and always ends at 100.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    // A log created after the choice was offered is not read but counts in
    // the range, so the share stays below 100 until the end.
    folder.Write("2024-01-05.log", std::string(100000, 'x') + "\r\r\n");
    progress.clear();
    ReportData later = Load(folder, ReportKind::Host, all, &progress);
    EXPECT_EQ(later.eventCount(), 4u);
    ASSERT_GE(progress.size(), 2u);
    EXPECT_LT(progress[progress.size() - 2], 5);
    EXPECT_EQ(progress.back(), 100);

    // A name differing only in case matches no file, so nothing is read.
    EXPECT_EQ(Load(folder, ReportKind::Host, {"2024-01-01.LOG"}).eventCount(), 0u)
        << "names compare exactly";
}

TEST_F(ReportLoader, StopKeepsWhatWasFound) {
    std::string big;
    // 200000 lines make the load long enough for a stop to land part-way through it.
    for (int i = 0; i < 200000; ++i)
        big += Line(1704103200 + i, "User.Debug", "h" + std::to_string(i % 50), "m");
    folder.Write("2024-02-01.log", big);
    all.push_back("2024-02-01.log");

    std::atomic<bool> stop{false};
    std::vector<int> progress;
    ReportRequest request{ReportKind::Host, folder.path.string(), all, kPattern};
    ReportData data = LoadReport(request, stop, [&](int p) {
        progress.push_back(p);
        // Stop is raised from inside the callback once 10% is reported.
        if (p >= 10) stop = true;
    });
    EXPECT_GT(data.eventCount(), 0u);
    // 200004 is every line plus the fixture's 4 events. Reading fewer proves the stop cut the load
    // short.
    EXPECT_LT(data.eventCount(), 200004u);
    size_t members = 0;
    for (uint32_t g : data.order()) members += data.group(g).members.size();
    EXPECT_EQ(members, data.eventCount()) << "every event read is in a group";
    // A stopped load still reports 100 at the end.
    EXPECT_EQ(progress.back(), 100);

    stop = true;
    // With stop already set, nothing is read.
    EXPECT_EQ(LoadReport(request, stop, nullptr).eventCount(), 0u);
}

TEST(ReportLoaderEmpty, NoLogsGiveAnEmptyReport) {
    LogFolder folder;
    std::atomic<bool> stop{false};
    std::vector<int> progress;
    ReportData data = LoadReport({ReportKind::Message, folder.path.string(), {}, ""}, stop,
                                 [&](int p) { progress.push_back(p); });
    EXPECT_EQ(data.order().size(), 0u);
    // Even with no logs and an empty pattern, the load ends by reporting 100.
    EXPECT_EQ(progress.back(), 100);
}

TEST(ReportLoaderOddLines, ShortLinesGiveEmptyFieldsAndAnEmptyKey) {
    LogFolder folder;
    // "just text" has no comma, so the whole line becomes the message. "1,User.Debug" has two
    // fields, and its second field becomes the message while priority stays empty. Both lines have
    // an empty host, so they form a single group keyed "".
    folder.Write("a.log", "just text\r\r\n1,User.Debug\r\n");
    std::atomic<bool> stop{false};
    ReportData data =
        LoadReport({ReportKind::Host, folder.path.string(), {"a.log"}, ""}, stop, nullptr);
    ASSERT_EQ(data.order().size(), 1u);
    EXPECT_EQ(data.group(data.order()[0]).key, "");
    EXPECT_EQ(data.Event(0).message, "just text");
    EXPECT_EQ(data.Event(1).priority, "");
    EXPECT_EQ(data.Event(1).message, "User.Debug");
}
