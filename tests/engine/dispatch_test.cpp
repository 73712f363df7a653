/*
 * Checks how an accepted event turns into actions. ExpandMacros and ExpandMacroWords put the host,
 * date, priority and message values into text or into a list of words. MacroValuesOf derives those
 * values from an event and the document's settings. CActionDispatch tests each action of a
 * CCorvaneDoc against the event and asks its sink for a program run, a mail or an event-log entry;
 * each test builds its own document and sink.
 */
#include "engine/dispatch.h"

#include <gtest/gtest.h>

#include "config/date_format.h"
#include "engine/capture_sink.h"

using namespace corvane;
using corvane::testing::CaptureSink;

namespace {

AcceptedEvent Event(std::string message, std::string address = "10.0.0.7",
                    std::string resolved = "") {
    AcceptedEvent ev;
    // The record is filled while address and resolved still hold their text, so the moves below
    // must come after it. Its host field takes the resolved name when there is one, else the
    // address.
    ev.record = {"1700000000", "Security.Critical", resolved.empty() ? address : resolved,
                 std::move(message)};
    ev.address = std::move(address);
    ev.resolvedName = std::move(resolved);
    return ev;
}

// Fields in order host, date, priority and message, as the expected texts of the cases below show.
const MacroValues kValues{"10.0.0.7", "11/14/2023 22:13:20", "Security.Critical", "disk full"};

}  // namespace

// Only the first occurrence of each macro is replaced and names are case sensitive. A name
// followed by more letters still expands ("$hostname" gives the address then "name"), lone dollar
// signs stay, and quoting wraps each value in double quotes.
TEST(ExpandMacros, ReplacesTheFirstOccurrenceOfEachMacroInOrder) {
    struct Case {
        const char* text;
        bool quoted;
        const char* expected;
    } cases[] = {
        {"-h $host -m $message", true, "-h \"10.0.0.7\" -m \"disk full\""},
        {"-h $host -m $message", false, "-h 10.0.0.7 -m disk full"},
        {"$message", false, "disk full"},
        {"Host: $host, again $host", false, "Host: 10.0.0.7, again $host"},
        {"$message $priority $date $host", false,
         "disk full Security.Critical 11/14/2023 22:13:20 10.0.0.7"},
        {"$Host $MESSAGE", false, "$Host $MESSAGE"},
        {"$hostname", false, "10.0.0.7name"},
        {"$$host$", true, "$\"10.0.0.7\"$"},
        {"", true, ""},
        {"no macros here", true, "no macros here"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExpandMacros(c.text, kValues, c.quoted), c.expected) << c.text;
    }
}

TEST(ExpandMacros, QuotedValuesAreNotEscaped) {
    MacroValues v = kValues;
    v.message = "say \"hi\"";
    EXPECT_EQ(ExpandMacros("-m $message", v, true), "-m \"say \"hi\"\"");
}

// Each macro is replaced once over the whole list, in the first word holding it. Its value stays
// inside that word even with spaces or semicolons, and the $host inside the message value is not
// expanded again.
TEST(ExpandMacros, WordsGetEachValueInsideTheFirstWordHoldingTheMacro) {
    MacroValues v = kValues;
    v.message = "a b; $(id) `id` $host";
    auto words = ExpandMacroWords({"-h", "x$host", "$host", "-m", "$message", "$message"}, v);
    std::vector<std::string> expected{"-h", "x10.0.0.7", "$host", "-m", v.message, "$message"};
    EXPECT_EQ(words, expected);
}

// Host is the address unless hostsDisplay is 1 and a resolved name exists; date is the record time
// formatted with the document's dateTimeFormat.
TEST(MacroValues, HostIsTheResolvedNameOnlyWhenNamesAreShown) {
    CCorvaneDoc doc;
    doc.dateTimeFormat = "%Y";
    AcceptedEvent named = Event("m", "10.0.0.7", "db1.example.net");
    EXPECT_EQ(MacroValuesOf(named, doc).host, "10.0.0.7");
    doc.hostsDisplay = 1;
    EXPECT_EQ(MacroValuesOf(named, doc).host, "db1.example.net");
    EXPECT_EQ(MacroValuesOf(Event("m"), doc).host, "10.0.0.7");  // look-up failed
    MacroValues v = MacroValuesOf(named, doc);
    EXPECT_EQ(v.date, FormatDisplayDate(1700000000, "%Y"));
    EXPECT_EQ(v.priority, "Security.Critical");
    EXPECT_EQ(v.message, "m");
}

TEST(ActionDispatch, EveryMatchingEnabledActionFiresAndOthersDoNot) {
    CCorvaneDoc doc;
    doc.mailSubject = "$message";
    doc.mailBody = "Host: $host $host";
    CActionItem run;
    // Semicolons split the command into program words, parameter words, then user, domain and
    // password, which are left empty here. Single quotes keep "my tag" as one word, and the words
    // of the first two parts form one argv.
    run.runCommand = "/usr/bin/logger -t 'my tag';-h $host -m $message;;;;";
    CActionItem mailAndEvent;
    mailAndEvent.message = "disk*";
    mailAndEvent.mailRecipients = "a@example.net;b@example.net;";
    mailAndEvent.windowsEvent = "Warning;Disk watch;Seen: $message on $host;";
    CActionItem disabled = run;
    disabled.enabled = 0;
    CActionItem otherHost = run;
    otherHost.host = "192.168.1.10";
    otherHost.maskBits = "32";
    CActionItem otherSeverity = run;
    otherSeverity.severity = "Debug";
    CActionItem noCommands;
    doc.actions = {{"run", run},        {"mail", mailAndEvent},      {"disabled", disabled},
                   {"host", otherHost}, {"severity", otherSeverity}, {"empty", noCommands}};

    CaptureSink sink;
    CActionDispatch dispatch(sink);
    dispatch.OnEventAccepted(Event("disk full"), doc);

    ASSERT_EQ(sink.runs.size(), 1u);
    std::vector<std::string> argv{"/usr/bin/logger", "-t", "my tag",   "-h",
                                  "10.0.0.7",        "-m", "disk full"};
    EXPECT_EQ(sink.runs[0].argv, argv);
    EXPECT_EQ(sink.runs[0].user, "");
    ASSERT_EQ(sink.mails.size(), 1u);
    EXPECT_EQ(sink.mails[0].recipients, "a@example.net;b@example.net;");
    EXPECT_EQ(sink.mails[0].subject, "disk full");
    EXPECT_EQ(sink.mails[0].body, "Host: 10.0.0.7 $host");
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].type, "Warning");
    EXPECT_EQ(sink.events[0].source, "Disk watch");
    EXPECT_EQ(sink.events[0].description, "Seen: disk full on 10.0.0.7");

    // The message condition of the mail action no longer holds.
    CaptureSink second;
    // "cpu hot" no longer fits the wildcard "disk*", while run, whose message condition is left at
    // its default, still fires.
    CActionDispatch(second).OnEventAccepted(Event("cpu hot"), doc);
    EXPECT_EQ(second.runs.size(), 1u);
    EXPECT_TRUE(second.mails.empty());
    EXPECT_TRUE(second.events.empty());
}

// The message holds quotes, a semicolon, command syntax, a backslash and a $host, yet it lands
// whole inside the one "-m=" word. The last three parts become user, domain and password.
TEST(ActionDispatch, HostileMessageStaysOneArgumentAndRunAsPartsPassThrough) {
    CCorvaneDoc doc;
    CActionItem a;
    a.runCommand = "prog;\"-m=$message\" $priority;admin;CORP;s3cret;";
    doc.actions["a"] = a;
    const std::string hostile = "a \"b\" 'c'; $(id) `id` \\ $host";
    CaptureSink sink;
    CActionDispatch(sink).OnEventAccepted(Event(hostile), doc);
    ASSERT_EQ(sink.runs.size(), 1u);
    std::vector<std::string> argv{"prog", "-m=" + hostile, "Security.Critical"};
    EXPECT_EQ(sink.runs[0].argv, argv);
    EXPECT_EQ(sink.runs[0].user, "admin");
    EXPECT_EQ(sink.runs[0].domain, "CORP");
    EXPECT_EQ(sink.runs[0].password, "s3cret");
}

// As these cases show, a part counts only when a semicolon ends it: "notepad" yields a run with an
// empty argv, and "Error;src" keeps the type while source and description stay empty.
TEST(ActionDispatch, CommandWithoutSeparatorsGivesAnEmptyProgram) {
    CCorvaneDoc doc;
    CActionItem a;
    a.runCommand = "notepad";
    a.windowsEvent = "Error;src";  // description missing
    doc.actions["a"] = a;
    CaptureSink sink;
    CActionDispatch(sink).OnEventAccepted(Event("x"), doc);
    ASSERT_EQ(sink.runs.size(), 1u);
    EXPECT_TRUE(sink.runs[0].argv.empty());
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].type, "Error");
    EXPECT_EQ(sink.events[0].source, "");
    EXPECT_EQ(sink.events[0].description, "");
}
