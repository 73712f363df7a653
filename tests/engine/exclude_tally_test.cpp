#include "engine/exclude_tally.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(ExcludedMessage, FormatsAndParses) {
    EXPECT_EQ(FormatExcludedMessage({"2026-12-13", 17}), "Excluded: 2026-12-13 17");
    const auto back = ParseExcludedMessage("Excluded: 2026-12-13 17");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->day, "2026-12-13");
    EXPECT_EQ(back->count, 17u);
    for (const char* bad : {"Excluded: 2026-12-13", "Excluded: 2026-12-13 ", "Excluded: 1 2",
                            "Excluded: 2026-12-13 -1", "Excluded: 2026-12-13 1x",
                            "Add:1,User.Notice,h,Excluded: 2026-12-13 1", "excluded: 2026-12-13 1"})
        EXPECT_FALSE(ParseExcludedMessage(bad)) << bad;
}

TEST(ExcludeTally, TellsChangesAtMostOnceASecondRepeatsAndStartsAgainEachDay) {
    // Noon local time, so a few seconds either way stay on the same day.
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 13;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    const std::time_t noon = std::mktime(&tm);
    const std::string today = LocalDayText(noon), tomorrow = LocalDayText(noon + 86400);
    EXPECT_EQ(today, "2026-12-13");

    ExcludeTally tally;
    EXPECT_FALSE(tally.Due(noon));  // nothing excluded: nothing to say
    tally.Add(noon, 3);
    EXPECT_EQ(tally.Due(noon), "Excluded: " + today + " 3");
    tally.Add(noon, 2);
    EXPECT_FALSE(tally.Due(noon));  // within the second
    EXPECT_EQ(tally.Due(noon + 1), "Excluded: " + today + " 5");
    EXPECT_FALSE(tally.Due(noon + 5));
    EXPECT_EQ(tally.Due(noon + 11), "Excluded: " + today + " 5");  // for a window that came later
    EXPECT_EQ(tally.Today(noon + 11), 5u);

    // The next day starts from zero, says so once, then stays quiet.
    EXPECT_EQ(tally.Due(noon + 86400), "Excluded: " + tomorrow + " 0");
    EXPECT_FALSE(tally.Due(noon + 86400 + 30));
    tally.Add(noon + 86400 + 31, 1);
    EXPECT_EQ(tally.Due(noon + 86400 + 31), "Excluded: " + tomorrow + " 1");
}
