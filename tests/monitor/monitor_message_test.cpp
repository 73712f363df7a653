/*
 * Tests the text messages that carry list changes. ParseMonitorMessage splits an Add: or Delete:
 * message into a record. ApplyMonitorMessage turns the record into a list call and a severity
 * counter change on a CCorvaneApp, and it may also queue a popup entry. The home status is
 * computed from those counters and the app's state. The last test runs the engine thread with a
 * listener that throws and checks that the status shows the stopped loop.
 */
#include "monitor/monitor_message.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "engine/engine_test_util.h"
#include "host/app.h"
#include "host/engine_wiring.h"
#include "host/home_status.h"
#include "support/result.h"

using corvane::testing::Worked;

using namespace corvane;

namespace {

// Keeps each call in order: true for AddEvent, false for DeleteEvent.
struct Recorder : IEventListTarget {
    std::vector<std::pair<bool, EventRecord>> calls;
    void AddEvent(EventRecord ev) override { calls.emplace_back(true, std::move(ev)); }
    void DeleteEvent(EventRecord ev) override { calls.emplace_back(false, std::move(ev)); }
};

// Reads one class's atomic counter from the app.
int Count(CCorvaneApp& app, SeverityClass c) {
    return app.severityCounts[static_cast<int>(c)].load();
}

}  // namespace

TEST(MonitorMessage, SplitsLikeAStoredLine) {
    struct Case {
        const char* text;
        bool handled;
        bool add;
        EventRecord record;
    } cases[] = {
        {"Add:1000,Local7.Informational,10.0.0.5,a,b",
         true,
         true,
         {"1000", "Local7.Informational", "10.0.0.5", "a,b"}},
        {"Add:just a message", true, true, {"", "", "", "just a message"}},
        {"Delete:-5,User.Notice,h,", true, false, {"-5", "User.Notice", "h", ""}},
        {"Add:", true, true, {"", "", "", ""}},
        {" Add:1,a,b,c", false, false, {}},
        {"xDelete:1,a,b,c", false, false, {}},
        {"add:1,a,b,c", false, false, {}},
        {"", false, false, {}},
    };
    for (const Case& c : cases) {
        // The prefix must be Add: or Delete: at the very start, in that exact case. The body
        // splits on the first three commas, so the message keeps its own commas. A body with no
        // comma is the message alone, with the other fields empty.
        auto msg = ParseMonitorMessage(c.text);
        ASSERT_EQ(msg.has_value(), c.handled) << c.text;
        if (!msg) continue;
        EXPECT_EQ(msg->kind == MonitorKind::Add, c.add) << c.text;
        EXPECT_EQ(msg->record, c.record) << c.text;
    }
}

TEST(MonitorMessage, CountersListAndPopupQueue) {
    CCorvaneApp app;
    Recorder list;
    // Neither alerts nor sounds: nothing is queued.
    EXPECT_TRUE(ApplyMonitorMessage("Add:1,Kernel.Informational,h,m", app, list));
    EXPECT_EQ(app.popupQueue.Size(), 0u);
    EXPECT_EQ(Count(app, SeverityClass::Information), 1);

    CCorvaneDoc doc;
    doc.soundFile = "/usr/share/sounds/x.wav";
    // With a sound file set, the Critical event is queued, and FormatMonitorMessage turns the
    // queued record back into the original text.
    app.settings.Replace(doc);
    EXPECT_TRUE(ApplyMonitorMessage("Add:2,Security.Critical,h,m", app, list));
    EXPECT_EQ(FormatMonitorMessage(MonitorKind::Add, app.popupQueue.Pop().value()),
              "Add:2,Security.Critical,h,m");

    // A delete lowers the counter even with no matching row; it may go below zero.
    EXPECT_TRUE(ApplyMonitorMessage("Delete:9,Mail.Debug,h,m", app, list));
    EXPECT_EQ(Count(app, SeverityClass::Debug), -1);
    EXPECT_EQ(app.popupQueue.Size(), 0u);

    // Not a monitor message: no list call, no counter, no queue.
    EXPECT_FALSE(ApplyMonitorMessage("Hello:Add:1,Security.Critical,h,m", app, list));
    // The three calls are the two adds and the delete, so the rejected text made no call.
    ASSERT_EQ(list.calls.size(), 3u);
    EXPECT_TRUE(list.calls[1].first);
    EXPECT_FALSE(list.calls[2].first);
    EXPECT_EQ(Count(app, SeverityClass::Critical), 1);
    EXPECT_EQ(app.popupQueue.Size(), 0u);
}

TEST(HomeStatus, LevelFollowsClassesWithEvents) {
    CCorvaneDoc doc;  // Emergency..Critical severe, Error..Notice moderate, rest normal
    std::array<int, kSeverityClassCount> counts{};
    // HomeLevel is the highest severityLevel among the classes whose count is not zero. With every
    // count zero it is 0, and Debug's default level is also 0.
    EXPECT_EQ(HomeLevel(counts, doc), 0);
    counts[static_cast<int>(SeverityClass::Debug)] = 1;
    EXPECT_EQ(HomeLevel(counts, doc), 0);
    doc.severityLevel[static_cast<int>(SeverityClass::Debug)] = 2;
    EXPECT_EQ(HomeLevel(counts, doc), 2);
    counts = {};
    counts[static_cast<int>(SeverityClass::Warning)] = -1;  // below zero still counts
    EXPECT_EQ(HomeLevel(counts, doc), 1);
}

TEST(HomeStatus, StatusLines) {
    CCorvaneApp app;
    CCorvaneDoc doc;
    doc.actions["off"].enabled = 0;
    doc.textExportFolder = "/srv/export";
    doc.exportText = doc.exportCsv = 0;
    app.settings.Replace(doc);
    app.serviceInstalled = 1;
    // With an empty error text the monitor line reads Running here. serviceInstalled chooses
    // between service and program in the version line.
    HomeStatus s = ComputeHomeStatus(app, "");
    EXPECT_EQ(s.monitor, "Running");
    EXPECT_EQ(s.actions, "Actions enabled");
    EXPECT_EQ(s.exportText, "Export enabled");
    EXPECT_EQ(s.version, "System service 4.7");
    app.settings.Replace(CCorvaneDoc{});
    app.serviceInstalled = 0;
    // A non-empty error text is shown as the monitor line.
    s = ComputeHomeStatus(app, "Not running: port 514 is in use");
    EXPECT_EQ(s.monitor, "Not running: port 514 is in use");
    EXPECT_EQ(s.actions, "Do not use actions");
    EXPECT_EQ(s.exportText, "Do not use export");
    EXPECT_EQ(s.version, "System program 4.7");
}

namespace {

// Throws on every accepted event, so the engine's receive loop stops at the first datagram.
class BreakingListener : public IEventListener {
public:
    void OnEventAccepted(const AcceptedEvent&, const CCorvaneDoc&) override {
        throw std::runtime_error("disk controller on fire");
    }
};

}  // namespace

TEST(HomeStatus, AReceiveLoopThatStoppedIsNotShownAsRunning) {
    corvane::testing::TempDir dir;
    CCorvaneApp app;
    app.dataFolder = dir.path();
    const int port = corvane::testing::FreeUdpPort();
    // adjustEngine lets the test bind the free port and add the failing listener to the engine's
    // wiring.
    app.adjustEngine = [port](EngineWiring& wiring) {
        wiring.context.port = port;
        wiring.Add(std::unique_ptr<IEventListener>(new BreakingListener));
    };
    std::atomic<bool> told{false};
    // The failure callback can run on another thread while WaitFor polls, so the flag is atomic.
    app.SetEngineFailed([&](const std::string&) { told = true; });
    std::string error;
    ASSERT_TRUE(Worked(app.StartEngineThread(), error)) << error;
    EXPECT_EQ(ComputeHomeStatus(app, "").monitor, "Running");

    corvane::testing::SendDatagram(port, "<13>x");
    ASSERT_TRUE(corvane::testing::WaitFor([&] { return told.load(); }));
    EXPECT_FALSE(app.EngineRunning());
    // Even with no error passed in, the status reports the loop's own reason, with the exception
    // text after unexpected error.
    EXPECT_EQ(ComputeHomeStatus(app, "").monitor,
              "Not running: the receive loop stopped: unexpected error: disk controller on fire");
}
