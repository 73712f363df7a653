/*
 * Tests how patterns pass between the notation users type and the stored strftime-style form, in
 * which "%#" prints a field without its leading zero. It also tests how FormatDisplayDate and
 * ParseDisplayDate turn epoch seconds into text and back. Tests that depend on the zone set TZ and
 * call tzset first. Two settings tests check a fresh CCorvaneDoc and SplitCommandParts.
 */
#include "config/date_format.h"

#include <gtest/gtest.h>

#include "config/settings.h"

using namespace corvane;

TEST(DateNotation, UserToStored) {
    struct Case {
        const char *date, *time, *stored;
    } cases[] = {
        {"yyyy-MM-dd", "H:m:s", "%Y-%m-%d %#H:%#M:%#S"},
        {"MM/dd/yyyy", "HH:mm:ss", "%m/%d/%Y %H:%M:%S"},
        {"dd.MM.yyyy", "h:mm:ss AM/PM", "%d.%m.%Y %#I:%M:%S %p"},
        {"MM/dd/yyyy", "hh:mm:ss AM/PM", "%m/%d/%Y %I:%M:%S %p"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UserNotationToStored(c.date, c.time), c.stored);
        auto [d, t] = StoredToUserNotation(c.stored);
        EXPECT_EQ(d, c.date);
        EXPECT_EQ(t, c.time);
    }
    auto [d, t] = StoredToUserNotation("%m/%d/%Y %#I:%#M:%#S %p");
    EXPECT_EQ(d, "MM/dd/yyyy");
    EXPECT_EQ(t, "h:m:s AM/PM");
}

TEST(FormatDisplayDate, PatternsAndInvalidTimes) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(FormatDisplayDate(1700000000, "%Y-%m-%d %#H:%#M:%#S"), "2023-11-14 22:13:20");
    EXPECT_EQ(FormatDisplayDate(3600 * 5 + 7, "%d.%m.%Y %#I:%M:%S %p"), "01.01.1970 5:00:07 AM");
    // Times before 1970 and times as far out as 2^50 seconds give the marker text, yet zero with
    // an empty pattern still gives some text.
    EXPECT_EQ(FormatDisplayDate(-1, ""), "Invalid DateTime");
    EXPECT_EQ(FormatDisplayDate(1LL << 50, "%Y"), "Invalid DateTime");
    EXPECT_FALSE(FormatDisplayDate(0, "").empty());
}

TEST(FormatDisplayDate, LiteralPercentBeforeAnUnpaddedLetter) {
    setenv("TZ", "UTC", 1);
    tzset();
    // "%%" is a percent sign, so the "#H" after it is plain text.
    EXPECT_EQ(FormatDisplayDate(1700000000, "%%#H %#H"), "%#H 22");
    // %% gives a percent sign, %#M gives the minute 13, and the last %% gives another percent
    // sign.
    EXPECT_EQ(FormatDisplayDate(1700000000, "%%%#M%%"), "%13%");
    EXPECT_EQ(FormatDisplayDate(1700000000, "%#"), "%#");
    // Parsing reads the pattern the same way, so the literal "%#H " must appear in the text; the
    // 20 seconds of 1700000000 are absent from the text, hence the result is 20 lower.
    EXPECT_EQ(ParseDisplayDate("%#H 22:13 14.11.2023", "%%#H %#H:%M %d.%m.%Y"), 1700000000 - 20);
}

TEST(Settings, FreshDefaults) {
    CCorvaneDoc doc;
    EXPECT_EQ(doc.settingsVersion, "4.7");
    EXPECT_EQ(doc.LevelOf("Kernel.Informational"), kLevelNormal);
    EXPECT_EQ(doc.LevelOf("Alert.Debug"), kLevelSevere);
    EXPECT_EQ(doc.smtpPort, "25");
    EXPECT_EQ(doc.mailSubject, "$message");
}

TEST(Settings, SplitCommandParts) {
    auto parts = SplitCommandParts("a;b;p;;;;", 5);
    EXPECT_EQ(parts, (std::vector<std::string>{"a", "b", "p", "", ""}));
    // With no ';' in the text every part is empty, so "prog" itself is dropped.
    EXPECT_EQ(SplitCommandParts("prog", 5), (std::vector<std::string>(5)));
}

TEST(ParseDisplayDate, ReadsBackWhatFormatWrites) {
    // 1690000000 falls in Berlin summer time and 1700000000 in winter time, so each pattern, the
    // empty one included, must read back through both offsets.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const char* patterns[] = {"", "%Y-%m-%d %#H:%#M:%#S", "%m/%d/%Y %#I:%#M:%#S %p",
                              "%d.%m.%Y %I:%M:%S %p", "%d.%m.%Y %H:%M:%S"};
    // Winter and summer; the repeated autumn hour is ambiguous and left out.
    const int64_t times[] = {1700000000, 1690000000, 86400};
    for (const char* p : patterns) {
        for (int64_t t : times) {
            EXPECT_EQ(ParseDisplayDate(FormatDisplayDate(t, p), p), t) << p << " " << t;
        }
    }
    struct Bad {
        const char *text, *pattern;
    } bad[] = {
        {"", "%Y-%m-%d %#H:%#M:%#S"},
        {"Invalid DateTime", ""},
        {"2023-13-45 10:00:00", "%Y-%m-%d %H:%M:%S"},
        {"2023-11-14 10:00:00 extra", "%Y-%m-%d %H:%M:%S"},
        {"1950-01-01 10:00:00", "%Y-%m-%d %H:%M:%S"},
        {"1899-01-01 10:00:00", "%Y-%m-%d %H:%M:%S"},
    };
    for (const auto& b : bad) EXPECT_EQ(ParseDisplayDate(b.text, b.pattern), 0) << b.text;
    // Day-first text read with a month-first pattern lands elsewhere or nowhere.
    EXPECT_NE(ParseDisplayDate("05.03.2024 10:00:00", "%m.%d.%Y %H:%M:%S"),
              ParseDisplayDate("05.03.2024 10:00:00", "%d.%m.%Y %H:%M:%S"));
    setenv("TZ", "UTC", 1);
    tzset();
}
