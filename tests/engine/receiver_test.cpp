/*
 * Tests CSyslogThread, the engine that takes syslog datagrams on a UDP port. It turns each one
 * into an EventRecord and stores it as a line in the daily log file. It then reports the event to
 * the monitor as an "Add:" message and to every listener. Engine wires one instance to a temporary
 * folder, a settings store, a raised-events queue, capture objects and a counting pass task. Tests
 * send with UdpSender and poll files and captures through WaitFor, because intake runs on the
 * engine's own threads. The cases cover filters, events raised by listeners, size and burst
 * limits, host-name look-ups, locked files, failed starts and stopping.
 */
#include "engine/receiver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "engine/event_record.h"
#include "engine/exclude_tally.h"
#include "engine/host_name_cache.h"
#include "engine/log_line.h"
#include "engine/log_store.h"
#include "engine_test_util.h"
#include "support/result.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// The mutex orders the engine's Send calls against the test's reads of the list.
class CaptureMonitor : public IMonitorSink {
public:
    void Send(std::string_view message) override {
        std::lock_guard lock(mutex);
        messages.emplace_back(message);
    }
    // The list changes, without the "Excluded:" counts.
    std::vector<std::string> Messages() {
        std::lock_guard lock(mutex);
        std::vector<std::string> changes;
        for (const auto& m : messages)
            if (!m.starts_with("Excluded: ")) changes.push_back(m);
        return changes;
    }
    // Newest "Excluded: " message, or empty if there is none; tests compare against the latest
    // count.
    std::string LastExcluded() {
        std::lock_guard lock(mutex);
        for (auto m = messages.rbegin(); m != messages.rend(); ++m)
            if (m->starts_with("Excluded: ")) return *m;
        return {};
    }
    std::mutex mutex;
    std::vector<std::string> messages;
};

// Keeps a copy of each accepted event in order; the settings passed along are ignored.
class CaptureListener : public IEventListener {
public:
    void OnEventAccepted(const AcceptedEvent& event, const CCorvaneDoc&) override {
        std::lock_guard lock(mutex);
        events.push_back(event);
    }
    std::vector<AcceptedEvent> Events() {
        std::lock_guard lock(mutex);
        return events;
    }
    std::mutex mutex;
    std::vector<AcceptedEvent> events;
};

// Counts the engine's calls and keeps the last now it passed; atomics because the test reads them
// while the engine runs.
class CountingTask : public IPassTask {
public:
    void OnPass(int64_t now, const CCorvaneDoc&, IMonitorSink&) override {
        lastNow = now;
        ++passes;
    }
    std::atomic<int> passes{0};
    std::atomic<int64_t> lastNow{0};
};

// One engine on a free loopback port with a temporary data folder.
struct Engine {
    explicit Engine(CCorvaneDoc doc = {}, HostNameCache::Resolver resolver = {},
                    std::vector<IEventListener*> extra = {})
        : settings(std::move(doc)) {
        EngineContext context;
        context.dataFolder = dir.path();
        context.settings = &settings;
        context.monitor = &monitor;
        context.listeners = {&listener};
        for (IEventListener* l : extra) context.listeners.push_back(l);
        context.tasks = {&task};
        context.raised = &raised;
        context.resolver = std::move(resolver);
        // Records the reason the loop gave for stopping by itself, under stoppedMutex, which the
        // test also locks to read it.
        context.onLoopStopped = [this](const std::string& why) {
            std::lock_guard lock(stoppedMutex);
            stoppedWhy = why;
        };
        // A free port may be taken by another test run before the bind.
        std::string error;
        // Each try picks a new port and a new engine; if all five Starts fail, started stays false
        // and the EXPECT below reports the last error.
        for (int attempt = 0; attempt < 5 && !started; ++attempt) {
            port = FreeUdpPort();
            context.port = port;
            engine = std::make_unique<CSyslogThread>(context);
            started = Worked(engine->Start(), error);
        }
        EXPECT_TRUE(started) << error;
    }
    // Parses every line of all stored log files in the folder, in the order ReadAllLogs joins
    // them.
    std::vector<EventRecord> Stored() {
        std::vector<EventRecord> out;
        logstore::ForEachLine(ReadAllLogs(dir.path()),
                              [&](std::string_view line) { out.push_back(ParseLogLine(line)); });
        return out;
    }
    // True once the folder holds at least count stored lines, polled through WaitFor.
    bool WaitStored(size_t count) {
        return WaitFor([&] { return CountLines(ReadAllLogs(dir.path())) >= count; });
    }

    TempDir dir;
    SettingsStore settings;
    RaisedEvents raised;
    CaptureMonitor monitor;
    CaptureListener listener;
    CountingTask task;
    int port = 0;
    bool started = false;
    std::mutex stoppedMutex;
    std::string stoppedWhy;
    std::unique_ptr<CSyslogThread> engine;
};

// A name server that hangs until the test opens it.
struct HangingNameServer {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> asked{0};
    void Open() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    std::string Resolve(uint32_t address) {
        ++asked;
        std::unique_lock lock(mutex);
        opened.wait(lock, [&] { return open; });
        return "host" + std::to_string(address & 0xFF) + ".example";
    }
};

// Throwing from OnEventAccepted for the message boom ends the engine's loop, which
// ALoopThatStopsByItselfSaysWhy checks.
class ThrowingListener : public IEventListener {
public:
    void OnEventAccepted(const AcceptedEvent& event, const CCorvaneDoc&) override {
        if (event.record.message == "boom") throw std::runtime_error("listener gave up");
    }
};

// Raises an event of its own for each event whose message starts with
// "raise" (its own ones included), as the alert hooks do.
class RaisingListener : public IEventListener {
public:
    // raised stays null until the test sets it after the engine exists. Each raised event keeps
    // the time of the event that caused it.
    void OnEventAccepted(const AcceptedEvent& event, const CCorvaneDoc&) override {
        RaisedEvents* to = raised.load();
        // rfind at position 0 is a starts-with test: "raise" and "raised after ..." match, "end"
        // does not.
        if (!to || event.record.message.rfind("raise", 0) != 0) return;
        AcceptedEvent own;
        own.record = {event.record.time, "Internal.Warning", "corvane",
                      "raised after " + event.record.message};
        own.address = "corvane";
        to->Raise(ParseEventTime(event.record.time), std::move(own));
    }
    std::atomic<RaisedEvents*> raised{nullptr};
};

// Sets only these three fields; the rest keep CFilterItem's defaults.
CFilterItem Filter(const char* facility, const char* severity, const char* message) {
    CFilterItem f;
    f.facility = facility;
    f.severity = severity;
    f.message = message;
    return f;
}

}  // namespace

TEST(Receiver, StoresTheExactLineThenTellsMonitorAndListeners) {
    Engine e;
    // before and after bracket the time the engine stamps on each stored event; the date in the
    // syslog header is not used.
    const auto before = std::time(nullptr);
    UdpSender sender(e.port);
    ASSERT_TRUE(sender.Send("<34>Oct 11 22:14:15 mymachine su: 'su root' failed"));
    ASSERT_TRUE(sender.Send("<14>"));  // empty after cleaning: ignored
    ASSERT_TRUE(sender.Send("plain, with comma"));
    ASSERT_TRUE(e.WaitStored(2));
    const auto after = std::time(nullptr);

    std::string bytes = ReadAllLogs(e.dir.path());
    size_t comma = bytes.find(',');
    ASSERT_NE(comma, std::string::npos);
    const long t = ParseEventTime(bytes.substr(0, comma));
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
    const std::string ts = std::to_string(t);
    // <34> gives Security.Critical, and the header's date is gone while its host name stays in the
    // message. The host field is the sender's address, a line without a priority is Unknown, and
    // the comma in the message is stored as is.
    EXPECT_EQ(bytes, ts + ",Security.Critical,127.0.0.1,mymachine su: 'su root' failed\r\r\n" + ts +
                         ",Unknown,127.0.0.1,plain, with comma\r\r\n");
    EXPECT_TRUE(std::filesystem::exists(e.dir.path() + "/" + DailyLogFileName(t)));

    ASSERT_TRUE(WaitFor([&] { return e.listener.Events().size() == 2; }));
    auto events = e.listener.Events();
    EXPECT_EQ(events[0].record.message, "mymachine su: 'su root' failed");
    EXPECT_EQ(events[0].address, "127.0.0.1");
    EXPECT_EQ(events[0].resolvedName, "");
    EXPECT_EQ(e.monitor.Messages(),
              (std::vector<std::string>{
                  "Add:" + ts + ",Security.Critical,127.0.0.1,mymachine su: 'su root' failed",
                  "Add:" + ts + ",Unknown,127.0.0.1,plain, with comma"}));
    // The pass task runs while the engine is up, with a now no earlier than the test's start.
    EXPECT_TRUE(WaitFor([&] { return e.task.passes > 0; }));
    EXPECT_GE(e.task.lastNow.load(), before);
}

TEST(Receiver, RaisedEventsTakeTheRoadOfReceivedOnesButNotTheFilters) {
    CCorvaneDoc doc;
    // Drops every Internal event a sender sends, and nothing of ours.
    doc.excludeFilters["internal"] = Filter("Internal", "nothing", "nothing");
    doc.excludeFilters["internal"].host = "255.255.255.254";
    doc.excludeFilters["internal"].maskBits = "32";
    RaisingListener raising;
    Engine e(doc, {}, {&raising});
    // Set after Engine is built because the queue is one of its members, and before the first
    // datagram is sent.
    raising.raised = &e.raised;

    UdpSender sender(e.port);
    ASSERT_TRUE(sender.Send("<44>raise me"));  // Internal.Warning from a sender: excluded
    ASSERT_TRUE(sender.Send("<13>raise"));
    // A chain of raised events ends after a few rounds.
    ASSERT_TRUE(e.WaitStored(5));
    // A datagram sent now is taken after every round of the chain.
    ASSERT_TRUE(sender.Send("<13>end"));
    // "raise" is stored along with four raised events, each raising the next, for five lines; the
    // excluded "raise me" adds none, so "end" is the sixth.
    ASSERT_TRUE(e.WaitStored(6));
    ASSERT_TRUE(WaitFor([&] { return e.listener.Events().size() == 6; }));
    std::vector<EventRecord> stored = e.Stored();
    ASSERT_EQ(stored.size(), 6u);
    EXPECT_EQ(stored[5].message, "end");
    stored.pop_back();
    EXPECT_EQ(stored[0].message, "raise");
    EXPECT_EQ(stored[0].host, "127.0.0.1");
    for (size_t i = 1; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].priority, "Internal.Warning");
        EXPECT_EQ(stored[i].host, "corvane");
        // Every raised event carries the time of the event that raised it, so all share the first
        // one's time.
        EXPECT_EQ(stored[i].time, stored[0].time);
    }
    EXPECT_EQ(stored[4].message, "raised after raised after raised after raised after raise");
    const auto messages = e.monitor.Messages();
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(messages[1],
              "Add:" + stored[1].time + ",Internal.Warning,corvane,raised after raise");
    // Listeners see a raised event with the address its raiser set, not the sender's.
    EXPECT_EQ(e.listener.Events()[1].address, "corvane");
}

TEST(Receiver, FiltersComeFromTheCurrentSettings) {
    CCorvaneDoc doc;
    doc.includeFilters["keep"] = Filter("*", "*", "*keep*");
    doc.excludeFilters["debug"] = Filter("nothing", "Debug", "nothing");
    doc.excludeFilters["debug"].host = "255.255.255.255";
    doc.excludeFilters["debug"].maskBits = "32";
    Engine e(doc);
    UdpSender sender(e.port);
    sender.Send("<13>keep one");
    sender.Send("<13>drop one");
    sender.Send("<15>keep but debug");
    sender.Send("<13>KEEP two");
    // "keep one" and "KEEP two" pass the *keep* include filter, so the match ignores case. "drop
    // one" matches no include filter, and "keep but debug" (<15>, Debug) is dropped by the exclude
    // filter.
    ASSERT_TRUE(e.WaitStored(2));

    e.settings.Replace(CCorvaneDoc{});  // a reload drops the filters
    sender.Send("<13>drop one, now kept");
    ASSERT_TRUE(e.WaitStored(3));
    std::vector<std::string> messages;
    for (const auto& ev : e.Stored()) messages.push_back(ev.message);
    // The reload lets "drop one, now kept" through, while the earlier lines stay as they were.
    EXPECT_EQ(messages, (std::vector<std::string>{"keep one", "KEEP two", "drop one, now kept"}));
    EXPECT_EQ(e.listener.Events().size(), 3u);
    // Only what an exclude filter dropped is counted, not what no include filter took.
    const std::string excluded = "Excluded: " + LocalDayText(std::time(nullptr)) + " 1";
    EXPECT_TRUE(WaitFor([&] { return e.monitor.LastExcluded() == excluded; }))
        << e.monitor.LastExcluded();
}

TEST(Receiver, LargestDatagramIsOneLine) {
    Engine e;
    UdpSender sender(e.port);
    // 65503 message bytes plus the four-byte priority make a 65507-byte datagram, the largest UDP
    // payload IPv4 allows.
    std::string big = "<13>" + std::string(65503, 'b');
    ASSERT_TRUE(sender.Send(big));
    ASSERT_TRUE(e.WaitStored(1));
    auto stored = e.Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].message, std::string(65503, 'b'));
}

TEST(Receiver, BurstIsStoredWhole) {
    Engine e;
    UdpSender sender(e.port);
    constexpr int kCount = 20000;
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(sender.Send("<14>burst " + std::to_string(i) + std::string(60, '.')));
    }
    ASSERT_TRUE(e.WaitStored(kCount));
    auto stored = e.Stored();
    ASSERT_EQ(stored.size(), static_cast<size_t>(kCount));
    // Every event is stored in sending order; every 997th message is checked against its index.
    for (int i = 0; i < kCount; i += 997) {
        EXPECT_EQ(stored[i].message, "burst " + std::to_string(i) + std::string(60, '.'));
    }
}

TEST(Receiver, HostNamesWhenAsked) {
    CCorvaneDoc doc;
    doc.hostsDisplay = 1;
    doc.includeFilters["loopback"].host = "127.0.0.1";  // filters test the address
    doc.includeFilters["loopback"].maskBits = "32";
    Engine e(doc);
    UdpSender sender(e.port);
    // Looks the loopback name up directly, to know what the engine should store once its own
    // look-up is done.
    const std::string name = HostNameCache::ResolveAddress(IpAddress::FromV4(0x7F000001));
    ASSERT_FALSE(name.empty());
    // The name is looked up in the background; a later event carries it.
    size_t sent = 0;
    // Sends again and again until a stored event carries the name, since events that come before
    // the look-up ends keep the address.
    ASSERT_TRUE(WaitFor([&] {
        sender.Send("<13>named");
        ++sent;
        return e.WaitStored(sent) && e.Stored().back().host == name;
    }));
    // The listeners hear of an event right after it is stored.
    ASSERT_TRUE(WaitFor([&] { return e.listener.Events().size() == sent; }));
    const auto events = e.listener.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().address, "127.0.0.1");
    EXPECT_EQ(events.back().resolvedName, name);
}

TEST(Receiver, ANameServerCannotNameASenderLikeCorvanesOwnEvents) {
    CCorvaneDoc doc;
    doc.hostsDisplay = 1;
    std::atomic<int> answered{0};
    Engine e(doc, [&](const IpAddress& address) {
        ++answered;
        return address.V4() == 0x7F000002 ? std::string("CorVane") : std::string("other.example");
    });
    // Events before and after the answer came keep the address.
    size_t sent = 0;
    ASSERT_TRUE(WaitFor([&] {
        UdpSender(e.port, "127.0.0.2").Send("<13>who am i");
        ++sent;
        return answered > 0 && e.WaitStored(sent);
    }));
    ASSERT_TRUE(UdpSender(e.port, "127.0.0.2").Send("<13>after"));
    ASSERT_TRUE(e.WaitStored(++sent));
    // Every event from that sender, before and after the answer, keeps its address, and no
    // resolved name reaches the listeners.
    for (const EventRecord& r : e.Stored()) EXPECT_EQ(r.host, "127.0.0.2") << r.message;
    EXPECT_EQ(e.listener.Events().back().resolvedName, "");
}

TEST(Receiver, AHangingNameServerNeverHoldsUpIntake) {
    auto server = std::make_shared<HangingNameServer>();
    CCorvaneDoc doc;
    doc.hostsDisplay = 1;
    Engine e(doc, [server](const IpAddress& a) { return server->Resolve(a.V4()); });
    UdpSender sender(e.port);
    // 60 new senders, and a steady one, while no look-up ever answers.
    for (int i = 2; i < 62; ++i) {
        ASSERT_TRUE(UdpSender(e.port, "127.0.0." + std::to_string(i)).Send("<13>new sender"));
        ASSERT_TRUE(sender.Send("<13>steady " + std::to_string(i)));
    }
    // 120 lines, 60 from new senders and 60 steady ones, must all be stored while every look-up
    // hangs.
    ASSERT_TRUE(e.WaitStored(120));
    for (const EventRecord& ev : e.Stored()) {
        EXPECT_EQ(ev.host.rfind("127.0.0.", 0), 0u) << ev.host;  // stored with the address
    }
    // The look-up thread may take its first sender after the events are stored.
    EXPECT_TRUE(WaitFor([&] { return server->asked.load() >= 1; }));

    server->Open();
    size_t sent = 120;
    EXPECT_TRUE(WaitFor([&] {
        UdpSender(e.port, "127.0.0.9").Send("<13>again");
        ++sent;
        return e.WaitStored(sent) && e.Stored().back().host == "host9.example";
    }));
}

TEST(Receiver, ALoopThatStopsByItselfSaysWhy) {
    ThrowingListener thrower;
    Engine e({}, {}, {&thrower});
    UdpSender sender(e.port);
    sender.Send("<13>boom");
    // Failure() stays empty while the loop runs and holds the exception's text once it has
    // stopped.
    ASSERT_TRUE(WaitFor([&] { return !e.engine->Failure().empty(); }));
    EXPECT_NE(e.engine->Failure().find("listener gave up"), std::string::npos)
        << e.engine->Failure();
    std::lock_guard lock(e.stoppedMutex);
    // The onLoopStopped callback received the same text that Failure() reports.
    EXPECT_EQ(e.stoppedWhy, e.engine->Failure());
}

TEST(Receiver, SecondEngineOnThePortFailsWithAReason) {
    Engine first;
    // A context with only the folder and the port is enough for Start to reach the bind.
    EngineContext context;
    context.dataFolder = first.dir.path();
    context.port = first.port;
    CSyslogThread second(context);
    std::string error;
    EXPECT_FALSE(Worked(second.Start(), error));
    EXPECT_NE(error.find("cannot bind UDP port " + std::to_string(first.port)), std::string::npos)
        << error;
    EXPECT_NE(error.find("in use"), std::string::npos) << error;

    // The first engine still gets everything.
    UdpSender sender(first.port);
    sender.Send("<13>still here");
    EXPECT_TRUE(first.WaitStored(1));
}

TEST(Receiver, StopsWhileIdleAndCanBeDestroyedUnstarted) {
    Engine e;
    // Stop and Join on an idle engine must both return; after that the same port binds again.
    e.engine->Stop();
    e.engine->Join();
    // The port is free again once the engine has ended.
    EngineContext context;
    context.dataFolder = e.dir.path();
    context.port = e.port;
    CSyslogThread again(context);
    std::string error;
    EXPECT_TRUE(Worked(again.Start(), error)) << error;
    CSyslogThread never(context);  // never started: destroying it must not hang
}

// Today's file held by someone else (a rewrite's last step, or a stuck
// process): events keep flowing to the window and the actions, and land in
// the file as soon as it is free.
TEST(Receiver, IntakeGoesOnWhileTheLogFileIsLocked) {
    Engine e;
    UdpSender sender(e.port);
    sender.Send("<13>first");
    ASSERT_TRUE(e.WaitStored(1));
    const std::string today = e.dir.path() + "/" + DailyLogFileName(std::time(nullptr));
    const int fd = ::open(today.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The test's exclusive flock keeps the engine from appending to today's file.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(sender.Send("<13>while locked " + std::to_string(i)));
    // All 501 events reach the listeners while only the first is in the file, so listeners do not
    // wait for the write.
    EXPECT_TRUE(WaitFor([&] { return e.listener.Events().size() == 501; }));
    EXPECT_EQ(e.Stored().size(), 1u);
    ::close(fd);
    // Once the lock is released, the held lines are written after "first", in the order they
    // arrived.
    ASSERT_TRUE(e.WaitStored(501));
    const auto stored = e.Stored();
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(stored[i + 1].message, "while locked " + std::to_string(i));
}
