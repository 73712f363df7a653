/*
 * Checks the settings archive byte for byte. Expected files are spelled with the Bytes builder and
 * compared to WriteSettingsArchive output, then read back with ReadSettingsArchive into a
 * CCorvaneDoc. Beyond round trips it covers older versions, whose missing items leave the
 * document's values alone, and unknown versions that change nothing. It also covers duplicate
 * names, many objects, every truncation and the wording of errors.
 */
#include <gtest/gtest.h>

#include "archive_bytes.h"
#include "config/archive_settings.h"
#include "support/result.h"

using corvane::testing::Worked;

namespace corvane {
namespace {

using test::Bytes;

// The mail body of a fresh document, with CR LF line ends.
const std::string kDefaultBody =
    "Date: $date\r\nPriority: $priority\r\nHost: $host\r\nMessage: $message\r\n";

// Items 1 to 26 of a file holding the defaults, as the layout spells them.
Bytes FreshHead() {
    // Tests append the map sections after this head. The three zero counts that end the fresh file
    // belong to the actions, include filters and exclude filters, in that order.
    Bytes b;
    b.T("4.7").D(0).T("").D(0).T("");
    b.D(0).D(0).D(0).D(0).D(5).D(5).T("").T("");
    b.T("25").T("").T("").T("1").T("").T("").T("");
    b.B(0x42).Raw(kDefaultBody).T("$message");
    for (uint32_t level : {2, 2, 2, 1, 1, 1, 0, 0, 0}) b.D(level);
    for (int i = 0; i < 9; ++i) b.D(30).D(2);
    b.W(0).W(0);  // popup and sound lists
    return b;
}

// 244 bytes pins the whole layout, so adding, dropping or widening any item fails here first.
TEST(SettingsArchive, FreshFileIs244Bytes) {
    const std::string expected = FreshHead().W(0).W(0).W(0).s;
    ASSERT_EQ(expected.size(), 244u);
    EXPECT_EQ(WriteSettingsArchive(CCorvaneDoc{}), expected);
}

// The first object of a class is preceded by its class name. A filter's five texts follow in the
// order host, mask bits, facility, level and message.
TEST(SettingsArchive, OneIncludeFilterNamedX) {
    CCorvaneDoc doc;
    doc.includeFilters["x"] = CFilterItem{};
    const std::string expected = FreshHead()
                                     .W(0)
                                     .W(1)
                                     .T("x")
                                     .NewClass("CFilterItem")
                                     .T("0.0.0.0")
                                     .T("0")
                                     .T("*")
                                     .T("*")
                                     .T("*")
                                     .W(0)
                                     .s;
    EXPECT_EQ(WriteSettingsArchive(doc), expected);

    CCorvaneDoc back;
    std::string error;
    ASSERT_TRUE(Worked(ReadSettingsArchive(expected, back), error)) << error;
    EXPECT_EQ(back, doc);
}

// a2 names no class but refers back to the one written for a1. The exclude filters refer to the
// CFilterItem class first named in the include map, which works only if reference numbering runs
// through all three maps.
TEST(SettingsArchive, TagsRunAcrossActionsAndBothFilterMaps) {
    CCorvaneDoc doc;
    doc.actions["a1"] = CActionItem{};
    doc.actions["a2"] = CActionItem{};
    doc.actions["a2"].enabled = 0;
    doc.actions["a2"].runCommand = "x;;;;;";
    doc.includeFilters["i"] = CFilterItem{.host = "10.0.0.0", .maskBits = "8"};
    doc.excludeFilters["e1"] = CFilterItem{.message = "*noise*"};
    doc.excludeFilters["e2"] = CFilterItem{.facility = "Kernel"};

    // Spells an action: its enabled flag, the filter fields, the run command and two further empty
    // texts.
    auto action = [](Bytes& b, int enabled, const char* run) {
        b.D(enabled).AnyFilter().T(run).T("").T("");
    };
    Bytes b = FreshHead();
    b.W(2).T("a1").NewClass("CActionItem");
    action(b, 1, "");
    b.T("a2").W(0x8001);
    action(b, 0, "x;;;;;");
    b.W(1).T("i").NewClass("CFilterItem").Filter("10.0.0.0", "8", "*", "*", "*");
    b.W(2).T("e1").W(0x8004).Filter("0.0.0.0", "0", "*", "*", "*noise*");
    b.T("e2").W(0x8004).Filter("0.0.0.0", "0", "Kernel", "*", "*");
    EXPECT_EQ(WriteSettingsArchive(doc), b.s);

    CCorvaneDoc back;
    std::string error;
    ASSERT_TRUE(Worked(ReadSettingsArchive(b.s, back), error)) << error;
    EXPECT_EQ(back, doc);
}

// Sets every section off its default, including negative interval and unit values, two names
// differing only in case and a non-ASCII password. A 300-character name and a 70000-character
// message make lengths past 255 and past 65535 part of the round trip.
CCorvaneDoc Populated() {
    CCorvaneDoc d;
    d.hostsDisplay = 1;
    d.dateTimeFormat = "%Y-%m-%d %#H:%#M:%#S";
    d.severityLevel = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    d.removalAge = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    d.removalUnit = {-1, 0, 1, 2, 0, 1, 2, 0, 1};
    d.popupSeconds = 7;
    d.soundFile = "/usr/share/sounds/alert.wav";
    d.soundSeverities = {"Play popup on Emergency events", "Play popup on Debug events"};
    d.popupSeverities = {"Display popup on Critical events"};
    d.includeFilters["net"] = CFilterItem{"192.168.1.0", "24", "Local7", "Error", "*disk*"};
    d.includeFilters["Net"] = CFilterItem{};
    d.excludeFilters["noise"] = CFilterItem{"0.0.0.0", "0", "*", "Debug", "*"};
    d.excludeFilters[std::string(300, 'n')] = CFilterItem{.message = std::string(70000, 'm')};
    d.smtpPort = "587";
    d.smtpServer = "mail.example.org";
    d.smtpSender = "corvane@example.org";
    d.smtpTimeout = "10";
    d.smtpUser = "user";
    d.smtpPassword = "p\u00E4ss;word";  // in the file as the code page's byte 0xE4
    d.smtpSecurity = "TLS";
    d.mailBody = std::string(300, 'b');
    d.mailSubject = "";
    d.actions["mail"] = CActionItem{1, "10.0.0.1", "32", "*", "Critical", "*", "", "a@x;b@y;", ""};
    d.actions["run"] = CActionItem{
        0, "0.0.0.0", "0", "Kernel", "*", "*fail*", "/bin/logger;-t x;;;;", "", "1;src;$message;"};
    d.exportSql = 1;
    d.exportCsv = 1;
    d.exportText = 0;
    d.exportAccess = 0;
    d.dbExportInterval = 60;
    d.textExportInterval = -3;
    d.textExportFolder = "/srv/export";
    d.dbLocation = "Driver=SQLite3;Database=/srv/x.db;";
    return d;
}

TEST(SettingsArchive, PopulatedRoundTrip) {
    const CCorvaneDoc doc = Populated();
    const std::string bytes = WriteSettingsArchive(doc);
    CCorvaneDoc back;
    std::string error;
    ASSERT_TRUE(Worked(ReadSettingsArchive(bytes, back), error)) << error;
    EXPECT_EQ(back, doc);
    // Writing what was read must give the same bytes again.
    EXPECT_EQ(WriteSettingsArchive(back), bytes);
}

// The populated file with its version replaced and items taken out, as an
// older version wrote it.
std::string OlderFile(const char* version, bool withSecurity) {
    // Turns the current file into an older layout by replacing the three-character version text
    // after its length byte and cutting items.
    CCorvaneDoc doc = Populated();
    doc.dateTimeFormat.clear();  // its one length byte is then easy to cut
    std::string bytes = WriteSettingsArchive(doc);
    EXPECT_EQ(bytes.substr(0, 4),
              "\x03"
              "4.7");
    bytes.replace(1, 3, version);
    // Byte 8 holds the empty date format, the first item cut.
    EXPECT_EQ(bytes[8], '\0');
    bytes.erase(8, 1);  // dateTimeFormat
    // For layouts without SMTP security, the last four bytes of this tail, the length-prefixed
    // "TLS", are cut; searching for the password locates them.
    if (!withSecurity) {
        const std::string tail = "\x09p\xE4ss;word\x03TLS";
        const size_t at = bytes.find(tail);
        EXPECT_NE(at, std::string::npos);
        bytes.erase(at + tail.size() - 4, 4);
    }
    return bytes;
}

// Before reading, the document holds its own date format and SMTP security. Items the old layout
// lacks must keep those values while every other field takes the file's: 3.6 and 4.4 carry
// security but no date format, and 3.5 carries neither.
TEST(SettingsArchive, OlderVersionsReadTheirLayout) {
    CCorvaneDoc before;
    before.dateTimeFormat = "%m/%d/%Y %H:%M:%S";
    before.smtpSecurity = "SSL";
    before.actions["old"] = CActionItem{};

    struct Case {
        std::string bytes;
        bool keepsDateFormat;
        bool keepsSecurity;
    };
    const Case cases[] = {
        {OlderFile("3.6", true), true, false},
        {OlderFile("4.4", true), true, false},
        {OlderFile("3.5", false), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.substr(1, 3));
        CCorvaneDoc doc = before;
        std::string error;
        ASSERT_TRUE(Worked(ReadSettingsArchive(c.bytes, doc), error)) << error;
        CCorvaneDoc expected = Populated();
        expected.dateTimeFormat = before.dateTimeFormat;
        if (c.keepsSecurity) expected.smtpSecurity = before.smtpSecurity;
        EXPECT_EQ(doc, expected);
        // The next save writes the current layout.
        EXPECT_EQ(WriteSettingsArchive(doc).substr(0, 4),
                  "\x03"
                  "4.7");
    }
}

// A version that is not known still reads successfully, but nothing after it is used; "3.55"
// counts as unknown though it is a number.
TEST(SettingsArchive, UnknownVersionsReadNothingElse) {
    CCorvaneDoc before = Populated();
    for (std::string version : {"3.0", "abc", "", "3.55", "-4.7"}) {
        SCOPED_TRACE(version);
        Bytes b;
        b.T(version).Raw("\x01\x02 whatever follows is ignored");
        CCorvaneDoc doc = before;
        std::string error;
        ASSERT_TRUE(Worked(ReadSettingsArchive(b.s, doc), error)) << error;
        EXPECT_EQ(doc, before);
    }
}

TEST(SettingsArchive, VersionNumberIsTheLeadingDecimal) {
    // Leading spaces and a sign are allowed, trailing text is ignored, and text with no number
    // gives 0.
    const std::pair<const char*, double> cases[] = {
        {"4.7", 4.7}, {"3.5", 3.5}, {"3.50", 3.5}, {" 4.5x", 4.5}, {"+3.6", 3.6},
        {"abc", 0},   {"", 0},      {"-1", -1},    {"5", 5},
    };
    for (auto [text, number] : cases) EXPECT_DOUBLE_EQ(SettingsVersionNumber(text), number) << text;
}

// Two entries with the same name both parse, and the map keeps the one read last.
TEST(SettingsArchive, LaterTwinOfANameWins) {
    const std::string bytes = FreshHead()
                                  .W(0)
                                  .W(2)
                                  .T("dup")
                                  .NewClass("CFilterItem")
                                  .Filter("1.1.1.1", "32", "*", "*", "first")
                                  .T("dup")
                                  .W(0x8001)
                                  .Filter("2.2.2.2", "32", "*", "*", "second")
                                  .W(0)
                                  .s;
    CCorvaneDoc doc;
    std::string error;
    ASSERT_TRUE(Worked(ReadSettingsArchive(bytes, doc), error)) << error;
    ASSERT_EQ(doc.includeFilters.size(), 1u);
    EXPECT_EQ(doc.includeFilters["dup"].message, "second");
}

// Reading replaces the maps as a whole: a populated document read from a fresh file ends equal to
// a fresh document.
TEST(SettingsArchive, MapsAreReplacedNotMerged) {
    CCorvaneDoc doc = Populated();
    std::string error;
    ASSERT_TRUE(Worked(ReadSettingsArchive(WriteSettingsArchive(CCorvaneDoc{}), doc), error))
        << error;
    EXPECT_EQ(doc, CCorvaneDoc{});
}

// 0x7FFD actions and their one class use 0x7FFE indices, so the filter class lands on 0x7FFF. The
// tail checks the form written for the second filter's reference to it, and the read back must
// accept that form.
TEST(SettingsArchive, ManyActionsUseTheLongTagForFilters) {
    CCorvaneDoc doc;
    // Actions take indices 1 to 0x7FFE, so the filter class takes 0x7FFF.
    for (int i = 0; i < 0x7FFD; ++i) doc.actions["a" + std::to_string(i)] = CActionItem{};
    doc.excludeFilters["e1"] = CFilterItem{};
    doc.excludeFilters["e2"] = CFilterItem{};
    const std::string bytes = WriteSettingsArchive(doc);
    const std::string tail = Bytes()
                                 .W(0)
                                 .W(2)
                                 .T("e1")
                                 .NewClass("CFilterItem")
                                 .AnyFilter()
                                 .T("e2")
                                 .W(0x7FFF)
                                 .D(0x80007FFF)
                                 .AnyFilter()
                                 .s;
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);

    CCorvaneDoc back;
    std::string error;
    ASSERT_TRUE(Worked(ReadSettingsArchive(bytes, back), error)) << error;
    EXPECT_EQ(back, doc);
}

// Every prefix of a valid file, the empty one included, must fail with a "cut short" error. It
// must also leave the document exactly as it was, which the untouched date format shows.
TEST(SettingsArchive, EveryTruncationFailsAndChangesNothing) {
    const CCorvaneDoc before = [] {
        CCorvaneDoc d = Populated();
        d.excludeFilters.erase(std::string(300, 'n'));  // keeps the loop quick
        d.excludeFilters["long"] = CFilterItem{.message = std::string(300, 'L')};
        return d;
    }();
    const std::string bytes = WriteSettingsArchive(before);
    CCorvaneDoc start;
    start.dateTimeFormat = "untouched";
    for (size_t size = 0; size < bytes.size(); ++size) {
        CCorvaneDoc doc = start;
        std::string error;
        ASSERT_FALSE(
            Worked(ReadSettingsArchive(std::string_view(bytes).substr(0, size), doc), error))
            << "cut at " << size;
        ASSERT_NE(error.find("cut short"), std::string::npos) << error;
        ASSERT_EQ(doc, start) << "cut at " << size;
    }
}

// The class name is swapped for one of the same length, so every length item still fits and only
// the name is wrong. The error must name it and the section it was in.
TEST(SettingsArchive, ErrorsSayWhatAndWhere) {
    std::string bytes = WriteSettingsArchive(Populated());
    const size_t at = bytes.find("CActionItem");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 11, "CBogusItems");
    CCorvaneDoc doc;
    std::string error;
    EXPECT_FALSE(Worked(ReadSettingsArchive(bytes, doc), error));
    EXPECT_NE(error.find("unknown class name \"CBogusItems\""), std::string::npos) << error;
    EXPECT_NE(error.find("the actions"), std::string::npos) << error;
}

}  // namespace
}  // namespace corvane
