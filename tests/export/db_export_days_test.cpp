/*
 * Checks the helpers the database export uses to work one day at a time: which date patterns
 * single out a day, which log file names map to a day's span of seconds, and the list of date
 * texts one day yields under a pattern.
 */
#include "export/db_export_days.h"

#include <gtest/gtest.h>

#include "export_test_util.h"

using namespace corvane;

// Only date texts that name year, month and day let one day's rows be found
// by that day's texts.
TEST(DbExportDays, DateTextsThatNameTheDay) {
    // Each pair holds a strftime-style pattern and whether it names year, month and day; the empty
    // pattern, locale forms like %x and year with day of year all count, while an escaped %% is no
    // field and a pattern lacking the year does not.
    const std::pair<const char*, bool> cases[] = {
        {"%Y-%m-%d %H:%M:%S", true},
        {"%d.%m.%Y %#I:%M:%S %p", true},
        {"", true},
        {"%x %X", true},
        {"%F", true},
        {"%Y %j %H", true},
        {"%H:%M:%S", false},
        {"%d.%m. %H:%M", false},
        {"%a %H:%M", false},
        {"%m/%Y", false},
        {"100%% %Y %m", false},
    };
    for (const auto& [pattern, names] : cases) {
        EXPECT_EQ(DateTextNamesTheDay(pattern), names) << pattern;
    }
}

TEST(DbExportDays, DayOfALogFileAndItsTexts) {
    exporttest::UseUtc();
    // In UTC the name gives the half-open span from 1699920000 to 86400 seconds later.
    const auto day = LogFileDay("2023-11-14.log");
    ASSERT_TRUE(day);
    EXPECT_EQ(day->first, 1699920000);
    EXPECT_EQ(day->second, 1699920000 + 86400);
    // Only a year-month-day name with the .log suffix yields a day; another suffix, an extra part
    // after the date, or any other name gives nothing.
    for (const char* name : {"2023-11-14.txt", "x.log", "2023-11-14-1.log", "Corvane.ini"}) {
        EXPECT_FALSE(LogFileDay(name)) << name;
    }
    // One text per value the pattern can show within the day: hourly resolution gives 24, seconds
    // resolution 86400.
    const auto texts = DateTextsOfDay(day->first, day->second, "%d.%m.%Y %H");
    ASSERT_EQ(texts.size(), 24u);
    EXPECT_EQ(texts.front(), "14.11.2023 00");
    EXPECT_EQ(DateTextsOfDay(day->first, day->second, "%Y-%m-%d %H:%M:%S").size(), 86400u);
}
