/*
 * Checks how priorities become text and how records become log lines and back. A record is written
 * as time, priority, host and message joined by commas and ended by \r\r\n. Reading splits at the
 * first commas only, so the message keeps its own commas, and it accepts any of the common line
 * ends.
 */
#include "engine/event_record.h"

#include <gtest/gtest.h>

#include "engine/log_line.h"
#include "engine/monitor_text.h"

using namespace corvane;

// The number is facility times 8 plus severity, as in syslog: 191 is 23 * 8 + 7, Local7.Debug.
// Negative numbers and anything above 191 give Unknown.
TEST(DecodePriority, Table) {
    struct Case {
        int pri;
        const char* text;
    } cases[] = {
        {-1, "Unknown"},
        {0, "Kernel.Emergency"},
        {14, "User.Informational"},
        {191, "Local7.Debug"},
        {86, "Security.Informational"},
        {113, "Alert.Alert"},
        {34, "Security.Critical"},
        {192, "Unknown"},
        {1000, "Unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodePriority(c.pri), c.text) << c.pri;
}

// The class word found first wins, so facility Alert outranks severity Debug; matching is case
// sensitive, so lower-case text is Unknown.
TEST(ClassifySeverity, FirstClassWordWins) {
    EXPECT_EQ(ClassifySeverity("Alert.Debug"), SeverityClass::Alert);
    EXPECT_EQ(ClassifySeverity("Kernel.Informational"), SeverityClass::Information);
    EXPECT_EQ(ClassifySeverity("Unknown"), SeverityClass::Unknown);
    EXPECT_EQ(ClassifySeverity("Local7.Debug"), SeverityClass::Debug);
    EXPECT_EQ(ClassifySeverity("kernel.emergency"), SeverityClass::Unknown);
}

// Parsing the formatted line gives back the same record, commas in the message included.
TEST(LogLine, RoundTripKeepsCommasInMessage) {
    EventRecord ev{"1700000000", "Security.Critical", "10.0.0.1", "disk full, 2 left, bye"};
    std::string line = FormatLogLine(ev);
    EXPECT_EQ(line, "1700000000,Security.Critical,10.0.0.1,disk full, 2 left, bye\r\r\n");
    EXPECT_EQ(ParseLogLine(line), ev);
}

TEST(LogLine, AllLineEndsReadAlike) {
    EventRecord want{"1", "User.Notice", "h", "m"};
    for (const char* line : {"1,User.Notice,h,m\r\r\n", "1,User.Notice,h,m\r\n",
                             "1,User.Notice,h,m\n", "1,User.Notice,h,m"}) {
        EXPECT_EQ(ParseLogLine(line), want) << line;
    }
}

// With two commas the host is the field left empty; a time that is not a number, or is empty,
// reads as 0.
TEST(LogLine, MissingCommasLeaveFieldsEmpty) {
    EXPECT_EQ(ParseLogLine("only message"), (EventRecord{"", "", "", "only message"}));
    EXPECT_EQ(ParseLogLine("12,pri,rest"), (EventRecord{"12", "pri", "", "rest"}));
    EXPECT_EQ(ParseEventTime("abc"), 0);
    EXPECT_EQ(ParseEventTime(""), 0);
    EXPECT_EQ(ParseEventTime("1700000000"), 1700000000L);
}

TEST(LogLine, LongLineIsOneRecord) {
    std::string msg(70000, 'x');
    EventRecord ev{"5", "User.Notice", "h", msg};
    EXPECT_EQ(ParseLogLine(FormatLogLine(ev)).message.size(), msg.size());
}

// With TZ set to UTC, 1700006400 is 19676 * 86400, a midnight, so it opens the next day's file.
TEST(DailyLogFileName, LocalMidnightSplitsDays) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(DailyLogFileName(1700006399), "2023-11-14.log");  // 23:59:59
    EXPECT_EQ(DailyLogFileName(1700006400), "2023-11-15.log");
}

TEST(MonitorMessage, Formats) {
    EventRecord ev{"1", "User.Notice", "h", "a,b"};
    EXPECT_EQ(FormatMonitorMessage(MonitorKind::Add, ev), "Add:1,User.Notice,h,a,b");
    EXPECT_EQ(FormatMonitorMessage(MonitorKind::Delete, ev), "Delete:1,User.Notice,h,a,b");
}
