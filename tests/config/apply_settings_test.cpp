// The options page's values applied to a settings object, the working
// filter sets and the address box rules.
#include "config/apply_settings.h"

#include <gtest/gtest.h>

#include "config/ipv4_text.h"
#include "config/working_set.h"

using namespace corvane;

namespace {

// Every field set away from its default, so a stray write shows.
CCorvaneDoc Populated() {
    CCorvaneDoc d;
    d.hostsDisplay = 1;
    // The same format the page builds from "dd.MM.yyyy" and "H:m:s", which
    // UntouchedPageRewritesTheSameSettings passes back in.
    d.dateTimeFormat = "%d.%m.%Y %#H:%#M:%#S";
    // One entry per severity class; the tests compare these arrays with std::array<int, 9>.
    d.severityLevel = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    d.removalAge = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    d.removalUnit = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    d.popupSeconds = 7;
    d.soundFile = "/usr/share/sounds/a.wav";
    d.popupSeverities = {"Display popup on Error events"};
    d.soundSeverities = {"Play popup on Debug events"};
    d.includeFilters["lan"] = {"192.168.0.0", "16", "*", "*", "*"};
    d.excludeFilters["noise"] = {"0.0.0.0", "0", "*", "Debug", "*"};
    d.smtpServer = "mail.example.org";
    d.smtpPassword = "secret";
    d.actions["page"] = CActionItem{};
    d.exportCsv = 1;
    d.textExportFolder = "/srv/export";
    d.dbLocation = "DSN=x";
    return d;
}

// What the page shows for `d` when nobody touches it.
OptionsValues Untouched(const CCorvaneDoc& d, const std::string& datePart,
                        const std::string& timePart) {
    // A zero removal age shows as an empty box with unit -1. A zero popup time shows as an empty
    // box with the popup off, and an empty sound file as sound off.
    OptionsValues v;
    v.hostsDisplay = d.hostsDisplay;
    v.dateChoice = d.dateTimeFormat.empty() ? OptionsValues::DateChoice::System
                                            : OptionsValues::DateChoice::UserDefined;
    v.datePart = datePart;
    v.timePart = timePart;
    v.levels = d.severityLevel;
    for (int c = 0; c < kSeverityClassCount; ++c) {
        v.removalAgeText[c] = d.removalAge[c] ? std::to_string(d.removalAge[c]) : "";
        v.removalUnit[c] = d.removalAge[c] ? d.removalUnit[c] : -1;
    }
    v.popupSecondsText = d.popupSeconds ? std::to_string(d.popupSeconds) : "";
    v.popupOn = d.popupSeconds != 0;
    v.popupTicked = d.popupSeverities;
    v.soundFile = d.soundFile;
    v.soundOn = !d.soundFile.empty();
    v.soundTicked = d.soundSeverities;
    v.include.Load(d.includeFilters);
    v.exclude.Load(d.excludeFilters);
    return v;
}

}  // namespace

// ApplyOptions must turn each shown value back into the stored one, the date and time parts
// included, for the documents to compare equal.
TEST(ApplyOptions, UntouchedPageRewritesTheSameSettings) {
    const CCorvaneDoc before = Populated();
    CCorvaneDoc after = before;
    ApplyOptions(Untouched(before, "dd.MM.yyyy", "H:m:s"), after);
    EXPECT_EQ(after, before);
}

TEST(ApplyOptions, WritesOnlyTheOptionsFields) {
    const CCorvaneDoc before = Populated();
    CCorvaneDoc after = before;
    // A default dateChoice leaves the stored format as it was, as the hostsDisplay check below
    // shows for a default radio value.
    OptionsValues v;  // every control cleared
    v.levels = {2, 2, 2, 2, 2, 2, 2, 2, 2};
    v.removalUnit.fill(-1);
    ApplyOptions(v, after);

    EXPECT_EQ(after.hostsDisplay, 1) << "no radio checked keeps the value";
    EXPECT_EQ(after.dateTimeFormat, before.dateTimeFormat);
    EXPECT_EQ(after.removalAge, (std::array<int, 9>{}));
    EXPECT_EQ(after.removalUnit, (std::array<int, 9>{-1, -1, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(after.popupSeconds, 0);
    EXPECT_TRUE(after.popupSeverities.empty());
    EXPECT_TRUE(after.includeFilters.empty());

    // Fields of the other pages stay as they were.
    CCorvaneDoc others = after;
    others.hostsDisplay = before.hostsDisplay;
    others.dateTimeFormat = before.dateTimeFormat;
    others.severityLevel = before.severityLevel;
    others.removalAge = before.removalAge;
    others.removalUnit = before.removalUnit;
    others.popupSeconds = before.popupSeconds;
    others.soundFile = before.soundFile;
    others.popupSeverities = before.popupSeverities;
    others.soundSeverities = before.soundSeverities;
    others.includeFilters = before.includeFilters;
    others.excludeFilters = before.excludeFilters;
    EXPECT_EQ(others, before);
}

// System stores an empty format. UserDefined builds one from the date and time parts: unpadded H,
// m and s become %#H, %#M and %#S, and "hh:mm:ss AM/PM" becomes %I:%M:%S %p. If either part is
// empty, the stored format stays. Unchanged ignores the parts.
TEST(ApplyOptions, DateFormatChoices) {
    struct Case {
        OptionsValues::DateChoice choice;
        const char* date;
        const char* time;
        const char* stored;
    };
    const Case cases[] = {
        {OptionsValues::DateChoice::System, "", "", ""},
        {OptionsValues::DateChoice::UserDefined, "dd/MM/yyyy", "HH:mm:ss", "%d/%m/%Y %H:%M:%S"},
        {OptionsValues::DateChoice::UserDefined, "yyyy-MM-dd", "H:m:s", "%Y-%m-%d %#H:%#M:%#S"},
        {OptionsValues::DateChoice::UserDefined, "MM/dd/yyyy", "hh:mm:ss AM/PM",
         "%m/%d/%Y %I:%M:%S %p"},
        // A hand-made format that no list item shows is kept, not blanked.
        {OptionsValues::DateChoice::UserDefined, "", "", "%H hand made"},
        {OptionsValues::DateChoice::UserDefined, "dd/MM/yyyy", "", "%H hand made"},
        {OptionsValues::DateChoice::Unchanged, "dd/MM/yyyy", "H:m:s", "%H hand made"},
    };
    for (const Case& c : cases) {
        CCorvaneDoc doc;
        // Each case starts from a format no list item shows, so only the choice and parts decide
        // the result.
        doc.dateTimeFormat = "%H hand made";
        OptionsValues v = Untouched(doc, c.date, c.time);
        v.dateChoice = c.choice;
        ApplyOptions(v, doc);
        EXPECT_EQ(doc.dateTimeFormat, c.stored) << c.date << " " << c.time;
    }
}

// Popup on with "7" stores 7 seconds and its ticks. With sound off its ticked items are dropped
// even though they are ticked.
TEST(ApplyOptions, PopupAndSoundListsOnlyWhileSwitchedOn) {
    CCorvaneDoc doc;
    OptionsValues v = Untouched(doc, "", "");
    v.popupTicked = {"Display popup on Error events", "Display popup on Debug events"};
    v.soundTicked = {"Play popup on Unknown events"};
    v.popupOn = true;
    v.popupSecondsText = "7";
    v.soundOn = false;
    ApplyOptions(v, doc);
    EXPECT_EQ(doc.popupSeconds, 7);
    EXPECT_EQ(doc.popupSeverities, v.popupTicked);
    EXPECT_TRUE(doc.soundSeverities.empty());
}

TEST(ApplyOptions, LeadingNumber) {
    // Leading spaces are skipped and reading stops at the first non-digit. No digits gives 0, and
    // overflow clamps to INT_MAX.
    const std::pair<const char*, int> cases[] = {
        {"", 0},
        {"7", 7},
        {"  42x", 42},
        {"x42", 0},
        {"-3", -3},
        {"999", 999},
        {"99999999999", INT_MAX},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(LeadingNumber(text), value) << text;
}

// Load inserts each name at the front, so Rows lists the map in reverse, and new rows also go
// first. A removed name stays reserved until Saved drops it. Update and RemoveRow fail for an
// unknown name or row.
TEST(WorkingSet, RemovedNameStaysTakenUntilSaveDropsIt) {
    WorkingSet<CFilterItem> set;
    set.Load({{"a", {}}, {"b", {}}});
    EXPECT_EQ(set.Rows(), (std::vector<std::string>{"b", "a"})) << "each stored name goes in first";

    ASSERT_TRUE(set.RemoveRow(1));  // "a"
    EXPECT_FALSE(set.AddNew("a", {})) << "a removed name is taken until Save";
    EXPECT_TRUE(set.AddNew("A", {})) << "names are case-sensitive";
    EXPECT_TRUE(set.AddNew("", {})) << "an empty name is a name";
    EXPECT_FALSE(set.AddNew("", {}));
    EXPECT_EQ(set.Rows(), (std::vector<std::string>{"", "A", "b"}));

    CFilterItem changed;
    changed.message = "*ssh*";
    EXPECT_TRUE(set.Update("b", changed));
    EXPECT_FALSE(set.Update("missing", changed));
    const auto saved = set.Saved();
    EXPECT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved.count("a"), 0u);
    EXPECT_EQ(saved.at("b").message, "*ssh*");
    EXPECT_FALSE(set.RemoveRow(7));
}

// Partial accepts text still being typed: empty parts or fewer than four. Complete needs four
// parts from 0 to 255, leading zeros allowed. A part over 255 such as "1234", a fifth part or
// trailing dot, letters, a sign or a space make it Invalid. Completion fills empty parts with 0
// and drops leading zeros; invalid text completes to empty.
TEST(DottedIPv4, TypingStatesAndCompletion) {
    struct Case {
        const char* text;
        DottedState state;
        const char* completed;
    };
    const Case cases[] = {
        {"", DottedState::Partial, "0.0.0.0"},
        {"192.168.1.10", DottedState::Complete, "192.168.1.10"},
        {"10.1.", DottedState::Partial, "10.1.0.0"},
        {"10..1.2", DottedState::Partial, "10.0.1.2"},
        {"010.001.0.255", DottedState::Complete, "10.1.0.255"},
        {"256.1.1.1", DottedState::Invalid, ""},
        {"1.2.3.4.5", DottedState::Invalid, ""},
        {"1.2.3.4.", DottedState::Invalid, ""},
        {"1234", DottedState::Invalid, ""},
        {"a.b.c.d", DottedState::Invalid, ""},
        {"1.2.3.-4", DottedState::Invalid, ""},
        {" 1.2.3.4", DottedState::Invalid, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckDottedIPv4(c.text), c.state) << c.text;
        EXPECT_EQ(CompleteDottedIPv4(c.text), c.completed) << c.text;
    }
}
