// The engine hook: internal events raised from events and passes, and the
// heard senders kept in the data folder across a restart.
#include "alerts/alert_watch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "alerts/heard_hosts_file.h"
#include "engine/engine_test_util.h"

using namespace corvane;
using corvane::testing::ReadFile;
using corvane::testing::TempDir;

namespace {

// Fixed start time for every test here.
constexpr int64_t T0 = 1700000000;

// Discards whatever OnPass sends to the monitor.
struct NoMonitor : IMonitorSink {
    void Send(std::string_view) override {}
};

// The record carries the time as decimal text and priority "User.Notice". The address goes both
// into the record and into the event's own field.
AcceptedEvent Event(std::string address, int64_t time, std::string message = "hello") {
    AcceptedEvent e;
    e.record = {std::to_string(time), "User.Notice", address, std::move(message)};
    e.address = std::move(address);
    return e;
}

// Takes all raised events. It checks that each one's numeric time matches its record's text and
// that its address is "corvane", then returns just the records.
std::vector<EventRecord> Records(RaisedEvents& raised) {
    std::vector<EventRecord> out;
    for (auto& item : raised.Take()) {
        EXPECT_EQ(std::to_string(item.time), item.event.record.time);
        EXPECT_EQ(item.event.address, "corvane");
        out.push_back(item.event.record);
    }
    return out;
}

struct Fixture {
    TempDir dir;
    RaisedEvents raised;
    NoMonitor monitor;
    std::vector<std::string> reports;
    // The watch keeps its data in the temporary folder and starts at the given time. Its reports
    // are collected for the checks.
    std::unique_ptr<AlertWatch> Start(int64_t started) {
        return std::make_unique<AlertWatch>(dir.path(), raised, started, AlertClock{},
                                            [this](const std::string& r) { reports.push_back(r); });
    }
};

}  // namespace

TEST(AlertWatch, RaisesInternalEventsOfTheFixedForm) {
    Fixture f;
    CCorvaneDoc doc;
    doc.toml.silentHosts = {{"10.0.0.0/8", 15}};
    CFilterItem failed;
    failed.message = "*failed*";
    doc.includeFilters["Failed"] = failed;
    doc.toml.thresholds = {{"Failed", 2, 1, true}};
    auto watch = f.Start(T0);

    watch->OnEventAccepted(Event("10.0.0.5", T0, "login failed"), doc);
    watch->OnEventAccepted(Event("10.0.0.5", T0 + 1, "login failed"), doc);
    // The second matching event within the minute raises the warning, stamped with that event's
    // time.
    EXPECT_EQ(Records(f.raised),
              (std::vector<EventRecord>{{std::to_string(T0 + 1), "Internal.Warning", "corvane",
                                         "Failed: 2 events in 1 minutes from 10.0.0.5"}}));
    // Silence counts from the last event at T0 + 1. At T0 + 900 only 899 seconds have passed, and
    // at T0 + 901 the full 15 minutes have.
    watch->OnPass(T0 + 15 * 60, doc, f.monitor);
    EXPECT_TRUE(Records(f.raised).empty());
    watch->OnPass(T0 + 15 * 60 + 1, doc, f.monitor);
    EXPECT_EQ(Records(f.raised),
              (std::vector<EventRecord>{{std::to_string(T0 + 901), "Internal.Warning", "corvane",
                                         "no events from 10.0.0.5 for 15 minutes"}}));
    // 1800 seconds since the last event at T0 + 1 gives the 30 minutes in the message.
    watch->OnEventAccepted(Event("10.0.0.5", T0 + 1801), doc);
    EXPECT_EQ(
        Records(f.raised),
        (std::vector<EventRecord>{{std::to_string(T0 + 1801), "Internal.Informational", "corvane",
                                   "events from 10.0.0.5 again after 30 minutes"}}));
    // Internal events are heard by the watch like any event, and never as a sender.
    watch->OnEventAccepted(MakeInternalEvent(T0 + 1802, InternalLevel::Warning, "x"), doc);
    // The internal event does not match the threshold's filter, and "corvane" is not tracked as a
    // sender, so nothing is raised.
    EXPECT_TRUE(Records(f.raised).empty());
    // Valid settings give no reports.
    EXPECT_TRUE(f.reports.empty());
}

TEST(AlertWatch, WithoutRulesNothingIsRaisedOrWritten) {
    Fixture f;
    CCorvaneDoc doc;
    auto watch = f.Start(T0);
    // A hundred senders with no rules at all.
    for (int i = 0; i < 100; ++i)
        watch->OnEventAccepted(Event("10.0.0." + std::to_string(i), T0), doc);
    watch->OnPass(T0 + 86400, doc, f.monitor);
    watch.reset();
    EXPECT_TRUE(f.raised.empty());
    // Without rules the data folder stays empty, even after the watch is destroyed.
    EXPECT_TRUE(std::filesystem::is_empty(f.dir.path()));
}

TEST(AlertWatch, HeardSendersOutliveARestartAndGoWithTheLastRule) {
    Fixture f;
    CCorvaneDoc doc;
    // "*" covers every sender, IPv4 and IPv6 alike.
    doc.toml.silentHosts = {{"*", 10}};
    auto watch = f.Start(T0);
    watch->OnEventAccepted(Event("10.0.0.1", T0), doc);
    watch->OnEventAccepted(Event("2001:db8::1", T0), doc);
    // Both senders were heard at T0, so ten minutes on both are due.
    watch->OnPass(T0 + 10 * 60, doc, f.monitor);  // both silent now
    EXPECT_EQ(f.raised.Take().size(), 2u);
    // FlushState writes the heard-hosts file with both senders, and the file gets mode 0660.
    watch->FlushState();
    const std::string path = HeardHostsPath(f.dir.path());
    EXPECT_EQ(ParseHeardHosts(ReadFile(path)).size(), 2u);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);

    watch->OnEventAccepted(Event("10.0.0.1", T0 + 11 * 60), doc);  // back
    EXPECT_EQ(f.raised.Take().size(), 1u);
    watch.reset();  // the engine stops: the last state is written

    // The new watch starts an hour later and reads the file the old one left.
    auto next = f.Start(T0 + 3600);
    next->OnPass(T0 + 3600, doc, f.monitor);
    // 2001:db8::1 was saved as already told silent, so the first pass after the restart does not
    // warn again.
    EXPECT_TRUE(f.raised.empty());  // the silent one was told before the restart
    next->OnEventAccepted(Event("2001:db8::1", T0 + 3700), doc);
    // Its silence counts from T0, where it was last heard before the restart. 3700 seconds is 61
    // whole minutes.
    EXPECT_EQ(
        Records(f.raised),
        (std::vector<EventRecord>{{std::to_string(T0 + 3700), "Internal.Informational", "corvane",
                                   "events from 2001:db8::1 again after 61 minutes"}}));
    next->OnPass(T0 + 3600 + 10 * 60, doc, f.monitor);  // 10.0.0.1: silence counted from the start
    EXPECT_EQ(Records(f.raised)[0].message, "no events from 10.0.0.1 for 10 minutes");

    // With the last rule gone, the next pass and flush remove the file.
    doc.toml.silentHosts.clear();
    next->OnPass(T0 + 4300, doc, f.monitor);
    next->FlushState();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(AlertWatch, AThresholdWithoutItsFilterIsReported) {
    Fixture f;
    CCorvaneDoc doc;
    // The threshold names a filter that the document does not have.
    doc.toml.thresholds = {{"No such filter", 2, 1, false}};
    auto watch = f.Start(T0);
    watch->OnPass(T0, doc, f.monitor);
    // The second pass with unchanged settings must not repeat the report.
    watch->OnPass(T0 + 1, doc, f.monitor);  // the same settings: told once
    ASSERT_EQ(f.reports.size(), 1u);
    // The report quotes the missing filter's name.
    EXPECT_NE(f.reports[0].find("\"No such filter\""), std::string::npos);
}
