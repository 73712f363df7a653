/*
 * Tests the age-based removal of stored events. IsExpired decides for one line from its time text,
 * its Facility.Severity priority and per-class age and unit rules. RemovalInterval picks how often
 * a removal pass is due. RemoveExpiredEvents rewrites the .log files of a folder, deletes the ones
 * that end up empty and sends a "Delete:" message per removed line. CRemovalSchedule runs such
 * passes from the engine's OnPass calls and hands their messages to the sink on a later call.
 * Every test uses the fixed now kNow, with event times given as seconds before it.
 */
#include "engine/maintenance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "engine/engine_test_util.h"
#include "engine/log_line.h"
#include "engine/log_store.h"

using namespace corvane;
namespace fs = std::filesystem;

namespace {

using corvane::testing::ReadFile;

using Folder = corvane::testing::TempDir;

// Keeps every message in arrival order; the mutex guards the vector against whichever thread calls
// Send.
class CaptureSink : public IMonitorSink {
public:
    void Send(std::string_view message) override {
        std::lock_guard lock(mutex);
        messages.emplace_back(message);
    }
    std::mutex mutex;
    std::vector<std::string> messages;
};

// Gives every class the same age and unit. fill sets every entry of the arrays, so tests then
// change single classes by index.
RemovalRules Rules(int age, int unit) {
    RemovalRules rules;
    rules.age.fill(age);
    rules.unit.fill(unit);
    return rules;
}

constexpr int64_t kNow = 1700000000;
// Turns an age into the time text of an event that old at kNow; a negative age gives a future
// time, e.g. Ago(-7200) is two hours after kNow.
std::string Ago(int64_t seconds) {
    return std::to_string(kNow - seconds);
}

}  // namespace

TEST(IsExpired, Table) {
    RemovalRules fresh = Rules(30, kUnitDays);
    RemovalRules minutes5 = Rules(5, kUnitMinutes);
    RemovalRules alertOnly = Rules(0, kUnitDays);
    // Only the Alert class is on, at one hour. The rows show that this rule removes Alert.Debug,
    // while Local7.Debug stays because the Debug class has age 0.
    alertOnly.age[static_cast<int>(SeverityClass::Alert)] = 1;
    alertOnly.unit[static_cast<int>(SeverityClass::Alert)] = kUnitHours;
    RemovalRules infoOff = Rules(1, kUnitMinutes);
    // A unit of -1 turns the Information class off while every other class removes after one
    // minute.
    infoOff.unit[static_cast<int>(SeverityClass::Information)] = -1;
    RemovalRules unknownOnly = Rules(0, kUnitMinutes);
    // Age 0 leaves a class out, so here only Unknown can remove anything.
    unknownOnly.age[static_cast<int>(SeverityClass::Unknown)] = 1;

    struct Case {
        const char* name;
        std::string time;
        const char* priority;
        const RemovalRules& rules;
        bool expired;
        // Defaults to kNow. Only the row after 2038 sets its own now, 30 seconds after its event,
        // which is still young under a one-minute rule.
        int64_t now = kNow;
    } cases[] = {
        {"30 days old goes", Ago(30 * 86400), "User.Notice", fresh, true},
        {"30 days minus 1 s stays", Ago(30 * 86400 - 1), "User.Notice", fresh, false},
        {"299 s stays at 5 minutes", Ago(299), "Local7.Debug", minutes5, false},
        {"300 s goes at 5 minutes", Ago(300), "Local7.Debug", minutes5, true},
        {"two hours ahead stays", Ago(-7200), "Kernel.Emergency", minutes5, false},
        {"less than a unit ahead stays", Ago(-59), "Kernel.Emergency", Rules(1, kUnitMinutes),
         false},
        {"Alert facility rule removes Alert.Debug", Ago(3600), "Alert.Debug", alertOnly, true},
        {"Alert.Debug young stays", Ago(3599), "Alert.Debug", alertOnly, false},
        {"Debug rule off alone keeps Local7.Debug", Ago(86400), "Local7.Debug", alertOnly, false},
        {"Kernel.Informational by Information rule", Ago(60), "Kernel.Informational",
         Rules(1, kUnitMinutes), true},
        {"Information unticked keeps it", Ago(600), "Kernel.Informational", infoOff, false},
        {"Unknown rule alone governs Unknown", Ago(60), "Unknown", unknownOnly, true},
        {"Unknown rule does not touch others", Ago(6000), "User.Notice", unknownOnly, false},
        {"non-numeric time counts as 1970", "abc", "User.Notice", fresh, true},
        {"non-numeric time, no rule on", "abc", "User.Notice", Rules(0, kUnitDays), false},
        {"unit -1 disables", Ago(86400 * 400), "User.Notice", Rules(30, -1), false},
        {"unit 3 disables", Ago(86400 * 400), "User.Notice", Rules(30, 3), false},
        {"lower-case words match nothing", Ago(86400 * 400), "user.notice", fresh, false},
        {"empty priority matches nothing", "0", "", fresh, false},
        {"time after 2038 read in full", "4102444800", "User.Notice", Rules(1, kUnitMinutes), false,
         4102444800 + 30},
        {"huge day count does not wrap", Ago(86400 * 400), "User.Notice",
         Rules(static_cast<int>(0xB2000000u), kUnitDays), false},
    };
    // The boundary rows show an event goes as soon as its age equals the limit: 300 s goes and 299
    // s stays under five minutes. Future times never expire, and a time that does not parse counts
    // as 0.
    for (const Case& c : cases) {
        EXPECT_EQ(IsExpired(c.time, c.priority, c.now, c.rules), c.expired) << c.name;
    }
}

// The CCorvaneDoc overload takes its rules from the document; a default one removes at exactly 30
// days, like Rules(30, kUnitDays).
TEST(IsExpired, SettingsOverloadUsesTheDocument) {
    CCorvaneDoc doc;
    EXPECT_TRUE(IsExpired(Ago(30 * 86400), "User.Notice", kNow, doc));
    EXPECT_FALSE(IsExpired(Ago(30 * 86400 - 1), "User.Notice", kNow, doc));
}

// The rows show the pace is the finest unit set on any class, even one with age 0: a single
// minutes unit among days gives 60. All ages 0 or all units off give no interval.
TEST(RemovalInterval, Table) {
    RemovalRules mixed = Rules(0, kUnitDays);
    mixed.age[0] = 5;              // Emergency in days ...
    mixed.unit[4] = kUnitMinutes;  // ... but a minutes unit with age 0 still sets the pace
    RemovalRules hours = Rules(2, kUnitDays);
    // Class 8 alone in hours sets the pace to 3600 over the other classes' days.
    hours.unit[8] = kUnitHours;
    RemovalRules off = Rules(30, -1);
    struct Case {
        const char* name;
        RemovalRules rules;
        std::optional<int64_t> interval;
    } cases[] = {
        {"fresh settings: daily", Rules(30, kUnitDays), 86400},
        {"any minutes unit counts", mixed, 60},
        {"hours before days", hours, 3600},
        {"every age 0: not considered", Rules(0, kUnitMinutes), std::nullopt},
        {"every class unticked: nothing to remove", off, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(RemovalInterval(c.rules), c.interval) << c.name;
}

TEST(RemoveExpiredEvents, DropsLinesRewritesAndDeletesFiles) {
    Folder dir;
    // The three lines end in CR CR LF, CR LF and LF, and the first has a comma inside its message;
    // the rewritten file keeps the young line with CR CR LF.
    std::string mixed =
        dir.Write("2023-11-01.log", Ago(100) + ",User.Notice,10.0.0.1,old, with comma\r\r\n" +
                                        Ago(10) + ",User.Notice,10.0.0.2,young\r\n" + Ago(100) +
                                        ",Kernel.Alert,10.0.0.3,old too\n");
    std::string allOld = dir.Write("2023-11-02.log", Ago(500) + ",Local7.Debug,h,gone\r\r\n");
    std::string untouched = dir.Write("2023-11-03.log", Ago(5) + ",Local7.Debug,h,kept\n");
    // notes.txt holds an expired line but is not a .log file, so the pass leaves it alone.
    dir.Write("notes.txt", Ago(500) + ",Local7.Debug,h,not a log file\n");

    CaptureSink sink;
    // Under one minute, the lines aged 100 and 500 s go and those aged 10 and 5 s stay: three
    // lines removed, two files changed (one rewritten, one deleted).
    RemovalResult result = RemoveExpiredEvents(dir.path(), Rules(1, kUnitMinutes), kNow, &sink);

    EXPECT_EQ(ReadFile(mixed), Ago(10) + ",User.Notice,10.0.0.2,young\r\r\n");
    EXPECT_FALSE(fs::exists(allOld));
    // A file that lost nothing keeps its bytes, line ends included.
    EXPECT_EQ(ReadFile(untouched), Ago(5) + ",Local7.Debug,h,kept\n");
    EXPECT_TRUE(fs::exists(dir / "notes.txt"));
    EXPECT_EQ(result.linesRemoved, 3u);
    EXPECT_EQ(result.filesChanged, 2u);
    // Each message is "Delete:" plus the stored line without its line end, one per removed line.
    EXPECT_EQ(sink.messages, (std::vector<std::string>{
                                 "Delete:" + Ago(100) + ",User.Notice,10.0.0.1,old, with comma",
                                 "Delete:" + Ago(100) + ",Kernel.Alert,10.0.0.3,old too",
                                 "Delete:" + Ago(500) + ",Local7.Debug,h,gone"}));
    // No temporary file stays behind.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

TEST(RemoveExpiredEvents, NoMonitorIsFine) {
    Folder dir;
    std::string file = dir.Write("2023-11-01.log", Ago(500) + ",User.Notice,h,old\r\r\n" + Ago(1) +
                                                       ",User.Notice,h,new\r\r\n");
    // A null sink is accepted and the expired line is still removed.
    RemoveExpiredEvents(dir.path(), Rules(1, kUnitMinutes), kNow, nullptr);
    EXPECT_EQ(ReadFile(file), Ago(1) + ",User.Notice,h,new\r\r\n");
}

// Removal passes race appends from a thread and from another process; every
// fresh line appended must survive, every expired one must go with one
// "Delete:" each.
TEST(RemoveExpiredEvents, RacingAppendsLoseNothing) {
    Folder dir;
    const std::string file = (dir / "2023-11-01.log").string();
    const int kPerWriter = 1500;
    // Expired lines are 1000 s old and fresh ones 1 s old, so a one-minute rule removes exactly
    // the expired ones; the writer name and the index keep every line distinct.
    auto line = [](const char* who, int i, bool expired) {
        EventRecord ev{expired ? Ago(1000) : Ago(1), "User.Notice", who,
                       std::string(expired ? "old " : "new ") + std::to_string(i)};
        return FormatLogLine(ev);
    };
    std::string seed;
    // Even-numbered seed lines are expired, so the first passes already have work while appends
    // arrive.
    for (int i = 0; i < 2000; ++i) seed += line("seed", i, i % 2 == 0);
    logstore::Append(file, seed);

    // A forked writer appends from another process, so rewrites race appends across processes as
    // well as across threads.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 0; i < kPerWriter; ++i) {
            if (!logstore::Append(file, line("proc", i, i % 3 == 0))) _exit(1);
        }
        _exit(0);
    }
    std::atomic<bool> threadDone{false};
    std::thread writer([&] {
        for (int i = 0; i < kPerWriter; ++i) logstore::Append(file, line("thread", i, i % 3 == 0));
        threadDone = true;
    });

    CaptureSink sink;
    RemovalRules rules = Rules(1, kUnitMinutes);
    int passes = 0;
    int status = 0;
    bool childDone = false;
    // Passes run until both writers are done. WNOHANG polls the child without blocking, and status
    // keeps its exit once reaped.
    while (!threadDone || !childDone) {
        RemoveExpiredEvents(dir.path(), rules, kNow, &sink);
        ++passes;
        if (!childDone && waitpid(child, &status, WNOHANG) == child) childDone = true;
    }
    writer.join();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // One last pass after both writers finished removes expired lines that came after the final
    // racing pass.
    RemoveExpiredEvents(dir.path(), rules, kNow, &sink);

    std::multiset<std::string> kept;
    logstore::ReadLines(file, [&](std::string_view l) { kept.emplace(l); });
    std::multiset<std::string> wantKept;
    size_t wantDeleted = 0;
    auto expect = [&](const char* who, int count, auto expiredOf) {
        for (int i = 0; i < count; ++i) {
            std::string l = line(who, i, expiredOf(i));
            if (expiredOf(i)) {
                ++wantDeleted;
            } else {
                // Drops the last three characters, the CR CR LF that ReadLines leaves out.
                wantKept.insert(l.substr(0, l.size() - 3));
            }
        }
    };
    expect("seed", 2000, [](int i) { return i % 2 == 0; });
    expect("proc", kPerWriter, [](int i) { return i % 3 == 0; });
    expect("thread", kPerWriter, [](int i) { return i % 3 == 0; });
    EXPECT_EQ(kept, wantKept);
    // One message per expired line written means no line was announced twice or missed over all
    // the passes.
    EXPECT_EQ(sink.messages.size(), wantDeleted);
    EXPECT_GT(passes, 1);
}

TEST(CRemovalSchedule, RunsOnFirstPassThenByInterval) {
    Folder dir;
    CCorvaneDoc settings;
    settings.removalAge.fill(1);
    settings.removalUnit.fill(kUnitMinutes);
    CaptureSink sink;
    CRemovalSchedule schedule(dir.path());
    // OnPass starts a due pass, WaitForPass waits for it, and its messages reach the sink only on
    // the next OnPass, hence the second call with the same time.
    auto passAt = [&](int64_t now) {
        schedule.OnPass(now, settings, sink);
        schedule.WaitForPass();
        schedule.OnPass(now, settings, sink);  // hands the pass's messages over
    };
    auto addOld = [&](const char* msg) {
        logstore::Append((dir / "2023-11-01.log").string(),
                         FormatLogLine({"100", "User.Notice", "h", msg}));
    };

    addOld("a");
    passAt(kNow);  // first pass: lastRemovalTime starts at 0
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0], "Delete:100,User.Notice,h,a");

    addOld("b");
    // With one-minute rules the interval is 60 s: kNow + 59 is too early, kNow + 60 is due, and a
    // time before the last pass counts as due.
    passAt(kNow + 59);  // within the minute: no pass
    EXPECT_EQ(sink.messages.size(), 1u);
    passAt(kNow + 60);
    EXPECT_EQ(sink.messages.size(), 2u);

    addOld("c");
    passAt(kNow - 3600);  // clock set back: due at once
    EXPECT_EQ(sink.messages.size(), 3u);

    addOld("d");
    // With every unit -1 RemovalInterval gives no interval, so no pass runs however much time
    // passes.
    settings.removalUnit.fill(-1);  // every class unticked: nothing runs
    passAt(kNow + 100000);
    EXPECT_EQ(sink.messages.size(), 3u);
}

// A removal of many lines sends one "Delete:" per line, a slice per engine
// pass, with a bounded queue between the pass and the engine.
TEST(CRemovalSchedule, ALargeRemovalHandsEveryDeleteOverInSlices) {
    Folder dir;
    constexpr int kLines = 30000;
    std::string lines;
    for (int i = 0; i < kLines; ++i) {
        lines += FormatLogLine({"100", "User.Notice", "h", "old " + std::to_string(i)});
    }
    // One fresh line at kNow stays, so the file is rewritten rather than deleted.
    lines += FormatLogLine({std::to_string(kNow), "User.Notice", "h", "new"});
    dir.Write("2023-11-01.log", lines);
    CCorvaneDoc settings;
    settings.removalAge.fill(1);
    settings.removalUnit.fill(kUnitMinutes);
    CaptureSink sink;
    CRemovalSchedule schedule(dir.path());
    size_t passes = 0, largestSlice = 0;
    // Each OnPass call stands for one engine pass; polling ends once all 30000 messages arrived
    // and HasMoreWork says nothing is queued.
    ASSERT_TRUE(corvane::testing::WaitFor([&] {
        const size_t before = sink.messages.size();
        schedule.OnPass(kNow, settings, sink);
        largestSlice = std::max(largestSlice, sink.messages.size() - before);
        ++passes;
        return sink.messages.size() == static_cast<size_t>(kLines) && !schedule.HasMoreWork();
    }));
    // No call hands over more than 1024 messages, the slice size this test holds the queue to.
    EXPECT_LE(largestSlice, 1024u);
    // 30000 distinct messages mean none was handed over twice.
    std::set<std::string> distinct(sink.messages.begin(), sink.messages.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kLines));
    // The first and last messages show the slices keep the file's line order.
    EXPECT_EQ(sink.messages.front(), "Delete:100,User.Notice,h,old 0");
    EXPECT_EQ(sink.messages.back(), "Delete:100,User.Notice,h,old " + std::to_string(kLines - 1));
    EXPECT_EQ(ReadFile((dir / "2023-11-01.log").string()),
              FormatLogLine({std::to_string(kNow), "User.Notice", "h", "new"}));
}
