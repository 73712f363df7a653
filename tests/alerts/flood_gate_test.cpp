/*
 * Tests the flood gate, which lets an action run up to its limit of runs per window of minutes,
 * optionally per sender. It holds back further events and hands them over as a digest once the
 * window ends. Each digest keeps the count, the first and last times and a capped list of samples.
 * The digest texts are checked next. Last comes the whole path through CActionDispatch and
 * FloodControl, where a digest runs each of the action's commands once more.
 */
#include "alerts/flood_gate.h"

#include <gtest/gtest.h>

#include "alerts/digest.h"
#include "alerts/flood_control.h"
#include "config/date_format.h"
#include "engine/capture_sink.h"

using namespace corvane;
using corvane::testing::CaptureSink;

namespace {

// Fixed start time for every test here.
constexpr int64_t T0 = 1700000000;

AcceptedEvent Event(std::string message, std::string address = "10.0.0.7", int64_t time = T0) {
    AcceptedEvent e;
    e.record = {std::to_string(time), "Local7.Error", address, std::move(message)};
    e.address = std::move(address);
    return e;
}

}  // namespace

TEST(FloodGate, RunsUpToTheLimitThenHoldsAndDigestsAtTheWindowsEnd) {
    FloodGate gate;
    // Two runs per ten-minute window for "Mail admins", counted for all senders together.
    gate.SetLimits({{"Mail admins", 2, 10, false}});
    EXPECT_TRUE(gate.Admit("Mail admins", Event("a"), T0));
    // An action without a limit is always let through.
    EXPECT_TRUE(gate.Admit("Other", Event("a"), T0));  // no limit: always
    EXPECT_TRUE(gate.Admit("Mail admins", Event("b"), T0 + 1));
    for (int i = 0; i < 70; ++i) {
        // After the two runs, every event in the window is held, at times T0 + 2 to T0 + 71.
        EXPECT_FALSE(gate.Admit("Mail admins", Event("held " + std::to_string(i)), T0 + 2 + i));
    }
    // The window opened with the first run at T0 and lasts 600 seconds, so at T0 + 599 it is still
    // open.
    EXPECT_TRUE(gate.TakeDigests(T0 + 599).empty());
    std::vector<Digest> digests = gate.TakeDigests(T0 + 600);
    ASSERT_EQ(digests.size(), 1u);
    const Digest& d = digests[0];
    EXPECT_EQ(d.action, "Mail admins");
    EXPECT_EQ(d.held, 70u);
    EXPECT_EQ(d.first, T0 + 2);
    EXPECT_EQ(d.last, T0 + 71);
    // All 70 held events are counted, but only the first kDigestSamples are kept as samples, here
    // "held 0" to "held 49".
    ASSERT_EQ(d.samples.size(), FloodGate::kDigestSamples);
    EXPECT_EQ(d.samples.front().record.message, "held 0");
    EXPECT_EQ(d.samples.back().record.message, "held 49");
    // A new window starts with the next firing.
    EXPECT_TRUE(gate.Admit("Mail admins", Event("c"), T0 + 601));
    // A window that held nothing ends without a digest.
    EXPECT_TRUE(gate.TakeDigests(T0 + 2000).empty());  // nothing held: no digest
}

TEST(FloodGate, AStormGivesOneRunAndOneDigestPerWindow) {
    FloodGate gate;
    gate.SetLimits({{"Storm", 1, 1, false}});
    int runs = 0, digests = 0;
    uint64_t held = 0;
    // 100,000 events over three minutes and a half, a pass every second.
    for (int i = 0; i < 100000; ++i) {
        // i * 210 / 100000 spreads the events evenly over seconds 0 to 209 after T0.
        const int64_t t = T0 + i * 210 / 100000;
        runs += gate.Admit("Storm", Event("x"), t);
        // 100000 / 210 is about 476 events per second, so digests are asked for about once a
        // second.
        if (i % 476 == 0) {
            for (const Digest& d : gate.TakeDigests(t)) {
                ++digests;
                held += d.held;
            }
        }
    }
    for (const Digest& d : gate.TakeDigests(T0 + 1000)) {
        ++digests;
        held += d.held;
    }
    // One run per minute over 210 seconds gives four windows.
    EXPECT_EQ(runs, 4);  // windows from 0, 60, 120 and 180 seconds
    EXPECT_EQ(digests, 4);
    // Every event either ran or was held, none lost.
    EXPECT_EQ(held + static_cast<uint64_t>(runs), 100000u);
}

TEST(FloodGate, PerHostLimitsCountEachSenderApart) {
    FloodGate gate;
    // One run per five minutes, counted for each sender on its own.
    gate.SetLimits({{"A", 1, 5, true}});
    EXPECT_TRUE(gate.Admit("A", Event("x", "10.0.0.1"), T0));
    EXPECT_TRUE(gate.Admit("A", Event("x", "10.0.0.2"), T0));
    EXPECT_FALSE(gate.Admit("A", Event("x", "10.0.0.1"), T0 + 1));
    EXPECT_FALSE(gate.Admit("A", Event("y", "10.0.0.1"), T0 + 2));
    std::vector<Digest> digests = gate.TakeDigests(T0 + 300);
    ASSERT_EQ(digests.size(), 1u);
    EXPECT_EQ(digests[0].host, "10.0.0.1");
    EXPECT_EQ(digests[0].held, 2u);
}

TEST(FloodGate, AChangedLimitClosesItsWindowsAndSendsWhatTheyHeld) {
    FloodGate gate;
    gate.SetLimits({{"A", 1, 60, false}, {"B", 1, 60, false}});
    gate.Admit("A", Event("x"), T0);
    gate.Admit("A", Event("x"), T0);
    gate.Admit("B", Event("x"), T0);
    gate.Admit("B", Event("x"), T0);
    // Dropping A's limit closes its window at once: its held event comes out at T0 + 1, long
    // before the 60 minutes. B's unchanged limit keeps its window and yields nothing.
    gate.SetLimits({{"B", 1, 60, false}});  // A loses its limit, B keeps it
    std::vector<Digest> digests = gate.TakeDigests(T0 + 1);
    ASSERT_EQ(digests.size(), 1u);
    EXPECT_EQ(digests[0].action, "A");
    // A is now unlimited, while B's window still holds.
    EXPECT_TRUE(gate.Admit("A", Event("x"), T0 + 2));
    EXPECT_FALSE(gate.Admit("B", Event("x"), T0 + 2));
}

TEST(FloodGate, AClockSetBackEndsTheWindow) {
    FloodGate gate;
    gate.SetLimits({{"A", 1, 60, false}});
    EXPECT_TRUE(gate.Admit("A", Event("x"), T0));
    EXPECT_FALSE(gate.Admit("A", Event("x"), T0 + 1));
    // An event earlier than the window's start ends that window and runs as the first of a new
    // one. The held event is digested at that earlier time.
    EXPECT_TRUE(gate.Admit("A", Event("x"), T0 - 7200));
    EXPECT_EQ(gate.TakeDigests(T0 - 7200).size(), 1u);
}

// Events carry the kernel's receive time, passes read a coarser clock that
// may be a second behind: a window that just began stays open.
TEST(FloodGate, APassASecondBehindTheEventsKeepsTheWindow) {
    FloodGate gate;
    gate.SetLimits({{"A", 1, 1, false}});
    size_t runs = 0, digests = 0;
    for (int64_t t = T0; t < T0 + 60; ++t) {
        for (int i = 0; i < 10; ++i) {
            runs += gate.Admit("A", Event("x"), t);
            // Passes here read a time one second before the events, even before the window's first
            // run at T0.
            digests += gate.TakeDigests(t - 1).size();
        }
    }
    digests += gate.TakeDigests(T0 + 60).size();
    // Only the very first event runs, so no early pass closed the window.
    EXPECT_EQ(runs, 1u);
    EXPECT_EQ(digests, 1u);
}

TEST(FloodGate, LongMessagesAreCutInADigestButNeverInsideACharacter) {
    FloodGate gate;
    gate.SetLimits({{"A", 1, 1, false}});
    // The first event runs, so the long one is held and becomes the first sample.
    gate.Admit("A", Event("x"), T0);
    // The two bytes of the character fall on each side of the kSampleMessageBytes limit. The cut
    // moves back before the character and appends "...".
    std::string message(FloodGate::kSampleMessageBytes - 1, 'a');
    message += "\xC3\xBC" + std::string(5000, 'b');  // u-umlaut across the cut
    gate.Admit("A", Event(message), T0);
    std::vector<Digest> digests = gate.TakeDigests(T0 + 60);
    ASSERT_EQ(digests.size(), 1u);
    EXPECT_EQ(digests[0].samples[0].record.message,
              std::string(FloodGate::kSampleMessageBytes - 1, 'a') + "...");
}

TEST(Digest, TextsSayWhatWasHeldBack) {
    Digest d;
    d.action = "Disk";
    // With a sender set, the summary says "from" it. A limit of 1 gives the singular "run" and
    // "minute".
    d.limit = {"Disk", 1, 1, true};
    d.host = "10.0.0.7";
    d.held = 3;
    d.first = T0;
    d.last = T0 + 2;
    d.samples = {Event("one"), Event("two")};
    const std::string format = "%Y-%m-%d %H:%M:%S";
    const std::string first = FormatDisplayDate(T0, format),
                      last = FormatDisplayDate(T0 + 2, format);
    // Different first and last times are written as "between" the two.
    EXPECT_EQ(DigestSummary(d, format),
              "Action \"Disk\" held back 3 events from 10.0.0.7 between " + first + " and " + last +
                  " (limit: 1 run per 1 minute)");
    // Each sample line has the date, priority, address and message, separated by two spaces. Three
    // held and two samples leave "and 1 more.".
    EXPECT_EQ(DigestText(d, format), DigestSummary(d, format) + "\n\nThe first 2 of them:\n" +
                                         first + "  Local7.Error  10.0.0.7  one\n" + first +
                                         "  Local7.Error  10.0.0.7  two\nand 1 more.\n");
    // With no sender and the same first and last time, the summary gives one time after "at", and
    // the limit words turn plural.
    d.held = 2;
    d.host.clear();
    d.limit.runs = 5;
    d.limit.minutes = 10;
    d.last = T0;
    EXPECT_EQ(DigestSummary(d, format),
              "Action \"Disk\" held back 2 events at " + first + " (limit: 5 runs per 10 minutes)");
    // When every held event is among the samples, the list is headed "They were:".
    EXPECT_NE(DigestText(d, format).find("\nThey were:\n"), std::string::npos);
}

TEST(Digest, EachCommandOfTheActionRunsOnceForIt) {
    CCorvaneDoc doc;
    doc.dateTimeFormat = "%H:%M:%S";
    doc.mailSubject = "[$priority] $message";
    CActionItem action;
    // $host and $message in the command's arguments are filled in per run, as the runs checked
    // below show.
    action.runCommand = "/usr/bin/notify;-h $host -m $message;;;;";
    action.mailRecipients = "ops@example.com;";
    action.windowsEvent = "Warning;corvane;$host: $message;";
    doc.actions["Disk"] = action;
    // One run per minute for "Disk", for all senders together.
    doc.toml.actionLimits = {{"Disk", 1, 1, false}};

    CaptureSink sink;
    FloodControl flood(sink);
    CActionDispatch dispatch(sink, &flood);
    // All 10000 events are at T0: the first runs the program, mail and event once each, and the
    // other 9999 are held.
    for (int i = 0; i < 10000; ++i)
        dispatch.OnEventAccepted(Event("disk full " + std::to_string(i)), doc);
    ASSERT_EQ(sink.runs.size(), 1u);
    ASSERT_EQ(sink.mails.size(), 1u);
    ASSERT_EQ(sink.events.size(), 1u);

    struct NoMonitor : IMonitorSink {
        void Send(std::string_view) override {}
    } monitor;
    // The window is still open at T0 + 59. At T0 + 60 its digest runs each command once more.
    flood.OnPass(T0 + 59, doc, monitor);
    EXPECT_EQ(sink.mails.size(), 1u);
    flood.OnPass(T0 + 60, doc, monitor);
    ASSERT_EQ(sink.runs.size(), 2u);
    ASSERT_EQ(sink.mails.size(), 2u);
    ASSERT_EQ(sink.events.size(), 2u);

    const std::string summary = "Action \"Disk\" held back 9999 events at " +
                                FormatDisplayDate(T0, doc.dateTimeFormat) +
                                " (limit: 1 run per 1 minute)";
    const MailJob& mail = sink.mails[1];
    // $priority comes from the held events and $message becomes the digest's summary.
    EXPECT_EQ(mail.subject, "[Local7.Error] " + summary);
    // The body starts with the summary, then the first 50 of the held events, which are messages 1
    // to 50 since message 0 ran.
    EXPECT_EQ(mail.body.rfind(summary + "\n\nThe first 50 of them:\n", 0), 0u) << mail.body;
    EXPECT_NE(mail.body.find("  Local7.Error  10.0.0.7  disk full 1\n"), std::string::npos);
    EXPECT_NE(mail.body.find("  Local7.Error  10.0.0.7  disk full 50\n"), std::string::npos);
    EXPECT_EQ(mail.body.find("disk full 51\n"), std::string::npos);
    // 9999 held minus 50 samples leaves 9949.
    EXPECT_NE(mail.body.find("\nand 9949 more.\n"), std::string::npos);
    // The program gets the whole digest as one argument.
    EXPECT_EQ(sink.runs[1].argv,
              (std::vector<std::string>{"/usr/bin/notify", "-h", "10.0.0.7", "-m", mail.body}));
    // The system event's description fills "$host: $message" with the summary.
    EXPECT_EQ(sink.events[1].description, "10.0.0.7: " + summary);

    // An action removed before its window ends sends no digest.
    dispatch.OnEventAccepted(Event("again", "10.0.0.7", T0 + 100), doc);
    dispatch.OnEventAccepted(Event("again", "10.0.0.7", T0 + 100), doc);
    CCorvaneDoc without = doc;
    without.actions.clear();
    // The pass comes after the new window's end, but with the action gone its held event sends no
    // digest, so the mail count stays at three.
    flood.OnPass(T0 + 200, without, monitor);
    EXPECT_EQ(sink.mails.size(), 3u);
}
