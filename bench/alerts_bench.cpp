// Figures of the alert rules:
//   cost     in this process: CPU per event of the alert watch with 100,000
//            tracked hosts and 1,000 threshold rules, against the watch with
//            no rules, and of an action's flood control; passes as often as
//            the receive loop makes them (one per batch of 64).
//   service  build/corvane /service under a paced stream from 1,000 senders
//            (default 100,000 events/s for 10 s): CPU time of the service per
//            stored event, with 1,001 include filters and no rules, then with
//            the same filters, 1,000 threshold rules, a silent-host rule and
//            100,000 tracked hosts. Runs alternate, twice each.
//   storm    a storm of matching events (default 100,000 in 1 s) against a
//            run-program action limited to 1 run per minute: runs and digests
//            per window, and whether the digests account for every event.
//            --minute S shortens the rules' minute (the service's test-only
//            CORVANE_TEST_MINUTE_SECONDS) so a longer storm spans windows.
// Prints the load average of the machine around each measurement.
// --every N: one event in N is counted by two threshold rules (default 10;
// 1: every event).
// --callgrind: the service runs under callgrind, which counts the
// instructions it executes in user space while the stream runs; the count
// does not depend on what else the machine does. It runs some fifty times
// slower: use --rate 20000 or less (what the kernel drops is not counted).
// Work done once a second weighs more per event at a lower rate.
// Usage: alerts_bench [cost|service|storm|all] [--rate N] [--seconds S]
//        [--every N] [--minute S] [--callgrind] [--binary path]
#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "alerts/alert_watch.h"
#include "alerts/flood_control.h"
#include "alerts/heard_hosts_file.h"
#include "bench_events.h"
#include "bench_process.h"
#include "config/settings_file.h"
#include "config/toml_file.h"
#include "engine/event_record.h"
#include "engine/log_line.h"
#include "engine/log_store.h"

namespace {

using namespace corvane;
using bench::CpuSeconds;
using bench::ReadText;
using bench::Spawn;
using bench::WaitFor;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kSenders = 1000;
constexpr size_t kHosts = 100000;
constexpr int kRules = 1000;

struct Options {
    std::string what = "all";
    int rate = 100000;
    int seconds = 10;
    int minute = 0;  // 0: a real minute
    int every = 10;  // one event in so many matches two threshold rules
    bool callgrind = false;
    std::string binary = CORVANE_BINARY;
};

std::string LoadAverage() {
    const std::string text = ReadText("/proc/loadavg");
    return text.substr(0, text.find(' ', text.find(' ', text.find(' ') + 1) + 1));
}

double ThreadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::string SenderAddress(int i) {
    return "127.1." + std::to_string(i >> 8) + "." + std::to_string(i & 255);
}

// The include filters: one that keeps everything, and one per threshold rule
// of varied kinds (message words, facility and severity, host ranges). Two
// of them match the bench's events.
void AddFilters(CCorvaneDoc& doc) {
    doc.includeFilters["Everything"] = CFilterItem{};
    for (int i = 0; i < kRules; ++i) {
        CFilterItem f;
        const std::string n = std::to_string(i);
        switch (i % 4) {
            case 0:
                f.message = "*word" + n + "*";
                break;
            case 1:
                f.facility = "Security";
                f.severity = "Critical";
                f.message = "*failed " + n + "*";
                break;
            case 2:
                f.host = "10." + std::to_string(i % 256) + ".0.0";
                f.maskBits = "16";
                break;
            default:
                f.severity = "Error";
                f.message = "disk" + n + " *";
        }
        if (i == 0) f.message = "*action=login*";
        if (i == 1) f = CFilterItem{}, f.message = "*user=alice*";
        char name[32];
        std::snprintf(name, sizeof name, "Rule %04d", i);
        doc.includeFilters[name] = f;
    }
}

// 1,000 threshold rules over those filters (half per host; the two that
// match count high enough to fire now and then) and a silent-host rule for
// every host.
std::string RulesToml() {
    std::string toml = "[[silent_host]]\nhosts = \"*\"\nminutes = 15\n";
    for (int i = 0; i < kRules; ++i) {
        char rule[160];
        std::snprintf(rule, sizeof rule,
                      "\n[[threshold]]\nfilter = \"Rule %04d\"\ncount = %d\nminutes = %d\n"
                      "per_host = %s\n",
                      i, i == 1 ? 50000 : 20 + i % 50, 1 + i % 10,
                      i % 2 && i > 1 ? "true" : "false");
        toml += rule;
    }
    return toml;
}

// 100,000 hosts heard just now, none silent.
std::vector<SilentHostWatch::Host> TrackedHosts(int64_t now) {
    std::vector<SilentHostWatch::Host> hosts;
    for (size_t i = 0; i < kHosts; ++i) {
        hosts.push_back({"10." + std::to_string(i >> 16) + "." + std::to_string((i >> 8) & 255) +
                             "." + std::to_string(i & 255),
                         now, false});
    }
    return hosts;
}

// One event in `every` is a login of alice, which two threshold rules count;
// the others match none.
std::string BenchMessage(const char* word, size_t i, int every) {
    const bool login = every > 0 && i % static_cast<size_t>(every) == 0;
    return std::string(word) + " " + std::to_string(i) +
           (login ? " user=alice action=login ok" : " user=bob action=read ok");
}

std::string MakeFolder() {
    std::string tmpl = (fs::temp_directory_path() / "corvane-alerts-XXXXXX").string();
    return ::mkdtemp(tmpl.data());
}

// ---- cost: in this process ----

struct NullMonitor : IMonitorSink {
    void Send(std::string_view) override {}
};

struct CountingSink : IActionSink {
    size_t runs = 0;
    void Run(RunJob) override { ++runs; }
    void Mail(MailJob) override {}
    void SetEvent(EventLogJob) override {}
};

std::vector<AcceptedEvent> MakeEvents(size_t n, int64_t start, int rate, int every) {
    std::vector<AcceptedEvent> events(n);
    for (size_t i = 0; i < n; ++i) {
        AcceptedEvent& e = events[i];
        // Each event from the next sender: no burst from one host to help.
        e.address = SenderAddress(static_cast<int>(i % kSenders));
        e.record = {std::to_string(start + static_cast<int64_t>(i) / rate), "User.Informational",
                    e.address, "bench[4242]: " + BenchMessage("bench", i, every)};
    }
    return events;
}

// Thread CPU seconds to give every event to the watch, with a pass after
// every batch of 64 as the receive loop does.
double FeedWatch(const CCorvaneDoc& doc, const std::vector<AcceptedEvent>& events, bool tracked,
                 int64_t start, size_t* raised) {
    const std::string folder = MakeFolder();
    if (tracked) {
        std::ofstream(HeardHostsPath(folder)) << FormatHeardHosts(TrackedHosts(start));
    }
    RaisedEvents queue;
    NullMonitor monitor;
    double cpu = 0;
    {
        AlertWatch watch(folder, queue, start, {}, [](const std::string&) {});
        watch.OnPass(start, doc, monitor);  // takes the rules and the hosts
        const double before = ThreadCpuSeconds();
        for (size_t i = 0; i < events.size(); ++i) {
            watch.OnEventAccepted(events[i], doc);
            if (i % 64 == 63) {
                watch.OnPass(ParseEventTime(events[i].record.time), doc, monitor);
                *raised += queue.Take().size();
            }
        }
        cpu = ThreadCpuSeconds() - before;
    }
    fs::remove_all(folder);
    return cpu;
}

void Cost(const Options& o) {
    const int64_t start = 1760000000;
    const size_t n = static_cast<size_t>(o.rate) * static_cast<size_t>(o.seconds);
    const std::vector<AcceptedEvent> events = MakeEvents(n, start, o.rate, o.every);
    CCorvaneDoc none;
    AddFilters(none);
    CCorvaneDoc rules = none;
    // The same rules the service gets, read the way it reads them.
    if (const Result<void> read = ParseTomlSettings(RulesToml(), rules.toml); !read) {
        std::printf("rules: %s\n", read.error().c_str());
    }
    std::printf(
        "cost: %zu events (%d a second of event time) from %d senders, one in %d counted by two "
        "threshold rules, in this process\n",
        n, o.rate, kSenders, o.every);
    std::printf("    load average before: %s\n", LoadAverage().c_str());
    for (int round = 0; round < 2; ++round) {
        size_t raisedNone = 0, raisedRules = 0;
        const double a = FeedWatch(none, events, false, start, &raisedNone);
        const double b = FeedWatch(rules, events, true, start, &raisedRules);
        std::printf(
            "    watch without rules: %.1f ns/event; with %zu hosts, %d threshold rules: "
            "%.1f ns/event (%zu events raised)\n",
            a / double(n) * 1e9, kHosts, kRules, b / double(n) * 1e9, raisedRules);
    }

    CCorvaneDoc limited;
    CActionItem action;
    action.runCommand = "/bin/true;$message;;;;";
    limited.actions["Storm"] = action;
    limited.toml.actionLimits = {{"Storm", 1, 1, true}};
    CountingSink sink;
    FloodControl flood(sink);
    NullMonitor monitor;
    const double before = ThreadCpuSeconds();
    size_t admitted = 0;
    for (const AcceptedEvent& e : events) admitted += flood.Admit("Storm", e, limited);
    const double cpu = ThreadCpuSeconds() - before;
    flood.OnPass(start + o.seconds + 120, limited, monitor);
    std::printf(
        "    flood control, 1 run per minute per host: %.1f ns/event, %zu runs, %zu digests\n",
        cpu / double(n) * 1e9, admitted, sink.runs);
    std::printf("    load average after: %s\n", LoadAverage().c_str());
}

// ---- the real service ----

class Service {
public:
    Service(const Options& o, const CCorvaneDoc& doc, const std::string& toml,
            const std::vector<SilentHostWatch::Host>& heard, int minute)
        : folder_(MakeFolder()), data_(folder_ + "/data"), port_(bench::FreeUdpPort()) {
        fs::create_directories(data_);
        if (const Result<void> saved = WriteSettingsFileIn(data_, doc); !saved) {
            std::printf("settings: %s\n", saved.error().c_str());
        }
        if (!toml.empty()) std::ofstream(data_ + "/corvane.toml") << toml;
        if (!heard.empty()) std::ofstream(HeardHostsPath(data_)) << FormatHeardHosts(heard);
        std::vector<std::string> env = {"CORVANE_DATA_DIR=" + data_,
                                        "CORVANE_SYSLOG_PORT=" + std::to_string(port_)};
        if (minute > 0) env.push_back("CORVANE_TEST_MINUTE_SECONDS=" + std::to_string(minute));
        std::vector<std::string> args = {o.binary, "/service"};
        if (o.callgrind) {
            args.insert(args.begin(), {"valgrind", "--tool=callgrind", "--instr-atstart=no",
                                       "--callgrind-out-file=" + folder_ + "/callgrind.out"});
        }
        pid_ = Spawn(args, env, folder_ + "/stderr");
        ok_ = pid_ > 0 && WaitFor([&] { return Stderr().find("receiving") != std::string::npos; },
                                  std::chrono::seconds(300));
        if (!ok_) std::printf("    service did not start: %s\n", Stderr().c_str());
    }
    ~Service() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        fs::remove_all(folder_);
    }
    bool ok() const { return ok_; }
    // Under callgrind: instructions the service executes while `work` runs.
    uint64_t Instructions(const std::function<void()>& work) const {
        const std::string control = "callgrind_control >/dev/null 2>&1 ";
        const std::string pid = std::to_string(pid_);
        std::system((control + "-z " + pid).c_str());
        std::system((control + "-i on " + pid).c_str());
        work();
        std::system((control + "-i off " + pid).c_str());
        std::system((control + "-d " + pid).c_str());
        uint64_t total = 0;
        for (const auto& file : fs::directory_iterator(folder_)) {
            if (file.path().filename().string().rfind("callgrind.out", 0) != 0) continue;
            std::istringstream in(ReadText(file.path()));
            std::string line;
            while (std::getline(in, line)) {
                if (line.rfind("totals: ", 0) == 0) total += std::stoull(line.substr(8));
            }
        }
        return total;
    }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::string& folder() const { return folder_; }
    const std::string& data() const { return data_; }
    std::string Stderr() const { return ReadText(folder_ + "/stderr"); }
    // Stored lines that hold `word`.
    size_t Stored(std::string_view word) const {
        size_t n = 0;
        for (const std::string& path : logstore::ListLogFiles(data_)) {
            logstore::ReadLines(path, [&](std::string_view line) {
                n += line.find(word) != std::string_view::npos;
            });
        }
        return n;
    }
    std::vector<EventRecord> StoredRecords(std::string_view word) const {
        std::vector<EventRecord> out;
        for (const std::string& path : logstore::ListLogFiles(data_)) {
            logstore::ReadLines(path, [&](std::string_view line) {
                if (line.find(word) != std::string_view::npos) out.push_back(ParseLogLine(line));
            });
        }
        return out;
    }

private:
    std::string folder_, data_;
    int port_;
    pid_t pid_ = -1;
    bool ok_ = false;
};

// Sends `rate` datagrams a second for `seconds` from kSenders loopback
// addresses, ten from one sender, then the next. Returns how many went out.
size_t SendFromMany(int port, int rate, int seconds, const char* word, int every) {
    std::vector<std::unique_ptr<testing::UdpSender>> senders;
    for (int i = 0; i < kSenders; ++i) {
        senders.push_back(std::make_unique<testing::UdpSender>(port, SenderAddress(i)));
    }
    constexpr size_t kBurst = 10;
    const auto slot = std::chrono::nanoseconds(1000000000LL * kBurst / rate);
    const size_t total = static_cast<size_t>(rate) * static_cast<size_t>(seconds);
    std::vector<std::string> texts(kBurst);
    size_t sent = 0;
    auto next = Clock::now();
    for (size_t burst = 0; sent < total; ++burst) {
        const size_t n = std::min(kBurst, total - sent);
        for (size_t i = 0; i < n; ++i) {
            texts[i] = "<14>bench[4242]: " + BenchMessage(word, sent + i, every);
        }
        senders[burst % senders.size()]->SendBatch(texts, n);
        sent += n;
        next += slot;
        std::this_thread::sleep_until(next);
    }
    return sent;
}

// Waits until the events with `word` are stored: all `sent`, or as many as
// came before the count stayed put for two seconds (the kernel may drop
// some). Returns how many.
size_t WaitStored(const Service& service, const char* word, size_t sent) {
    size_t stored = 0;
    auto changed = Clock::now();
    WaitFor(
        [&] {
            const size_t now = service.Stored(word);
            if (now != stored) changed = Clock::now();
            stored = now;
            return stored >= sent || Clock::now() - changed > std::chrono::seconds(2);
        },
        std::chrono::seconds(600));
    return stored;
}

// CPU seconds of the service and stored events for one paced stream.
void Measure(const Options& o, const char* what, const CCorvaneDoc& doc, const std::string& toml,
             bool tracked) {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    Service service(o, doc, toml,
                    tracked ? TrackedHosts(now) : std::vector<SilentHostWatch::Host>{}, 0);
    if (!service.ok()) return;
    // Warm-up: every sender heard once and, with rules, the tracked hosts
    // taken back and saved again with them; from then on the costs are those
    // of a running service.
    const int warmSeconds = std::max(1, (kSenders * 10 + o.rate - 1) / o.rate);
    const size_t warm = SendFromMany(service.port(), o.rate, warmSeconds, "warm", o.every);
    WaitStored(service, " warm ", warm);
    if (tracked) {
        WaitFor(
            [&] {
                return ReadText(HeardHostsPath(service.data()))
                           .find(SenderAddress(kSenders - 1) + " ") != std::string::npos;
            },
            std::chrono::seconds(300));
    }
    const std::string loadBefore = LoadAverage();
    const double cpuBefore = CpuSeconds(service.pid());
    size_t sent = 0, stored = 0;
    auto stream = [&] {
        sent = SendFromMany(service.port(), o.rate, o.seconds, "bench", o.every);
        stored = WaitStored(service, " bench ", sent);
    };
    uint64_t instructions = 0;
    if (o.callgrind) {
        instructions = service.Instructions(stream);
    } else {
        stream();
    }
    const double cpu = CpuSeconds(service.pid()) - cpuBefore;
    if (o.callgrind) {
        std::printf("    %-34s sent %zu, stored %zu, %.0f instructions/event (callgrind)\n", what,
                    sent, stored, stored ? double(instructions) / double(stored) : 0.0);
        return;
    }
    std::printf(
        "    %-34s sent %zu, stored %zu, service CPU %.2f s = %.2f us/event (load %s -> %s)\n",
        what, sent, stored, cpu, stored ? cpu / double(stored) * 1e6 : 0.0, loadBefore.c_str(),
        LoadAverage().c_str());
    std::fflush(stdout);
}

void ServiceCost(const Options& o) {
    CCorvaneDoc doc;
    doc.removalAge.fill(0);
    AddFilters(doc);
    const std::string rules = RulesToml();
    std::printf(
        "service: %d events/s for %d s from %d senders, one in %d counted by two threshold "
        "rules\n",
        o.rate, o.seconds, kSenders, o.every);
    for (int round = 0; round < 2; ++round) {
        Measure(o, "1,001 include filters, no rules:", doc, "", false);
        Measure(o, "the same + rules + 100,000 hosts:", doc, rules, true);
    }
}

// ---- storm ----

void Storm(const Options& o, int rate, int seconds, int minute) {
    const std::string runs = MakeFolder();
    CCorvaneDoc doc;
    doc.removalAge.fill(0);
    CActionItem action;
    action.message = "*disk full*";
    // One line per run: the first line of $message (a digest's summary).
    action.runCommand =
        "/bin/sh;-c 'printf \"%s\\n\" \"$1\" | head -n 1 >> " + runs + "/runs.txt' sh $message;;;;";
    doc.actions["Storm"] = action;
    Service service(o, doc, "[[action_limit]]\naction = \"Storm\"\nruns = 1\nminutes = 1\n", {},
                    minute);
    if (!service.ok()) return;
    const int windowSeconds = minute > 0 ? minute : 60;
    const std::string load = LoadAverage();
    const auto started = Clock::now();
    const size_t sent = SendFromMany(service.port(), rate, seconds, "disk full", 0);
    const size_t stored = WaitStored(service, " disk full ", sent);
    // The windows as the limit makes them: each opens with the first event
    // after the previous one ended.
    std::vector<EventRecord> events = service.StoredRecords(" disk full ");
    size_t windows = 0;
    int64_t windowEnd = 0;
    for (const EventRecord& e : events) {
        const int64_t t = ParseEventTime(e.time);
        if (windows == 0 || t >= windowEnd) {
            ++windows;
            windowEnd = t + windowSeconds;
        }
    }
    size_t digests = 0, plain = 0;
    uint64_t held = 0;
    auto count = [&] {
        digests = plain = 0;
        held = 0;
        std::ifstream in(runs + "/runs.txt");
        std::string line;
        while (std::getline(in, line)) {
            const std::string mark = "Action \"Storm\" held back ";
            if (line.rfind(mark, 0) == 0) {
                ++digests;
                held += std::strtoull(line.c_str() + mark.size(), nullptr, 10);
            } else {
                ++plain;
            }
        }
        return plain + held >= stored && digests >= windows;
    };
    // The last window's digest comes when it ends; then a few seconds more
    // show that nothing else follows.
    WaitFor(count, std::chrono::seconds(windowSeconds + 60));
    const auto settle = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < settle) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    count();
    std::printf(
        "storm: %zu events sent in %d s (%zu stored), action limited to 1 run per %d s "
        "window: %zu windows, %zu runs, %zu digests holding %llu events; runs + held %s "
        "stored (%.0f s, load %s -> %s)\n",
        sent, seconds, stored, windowSeconds, windows, plain, digests,
        static_cast<unsigned long long>(held), plain + held == stored ? "==" : "!=",
        std::chrono::duration<double>(Clock::now() - started).count(), load.c_str(),
        LoadAverage().c_str());
    // What the runs wrote, when they do not add up.
    if (digests != windows || plain != windows)
        std::printf("%s", ReadText(runs + "/runs.txt").c_str());
    std::fflush(stdout);
    fs::remove_all(runs);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    bool rateSet = false, secondsSet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rate" && i + 1 < argc) {
            o.rate = std::atoi(argv[++i]);
            rateSet = true;
        } else if (a == "--seconds" && i + 1 < argc) {
            o.seconds = std::atoi(argv[++i]);
            secondsSet = true;
        } else if (a == "--minute" && i + 1 < argc) {
            o.minute = std::atoi(argv[++i]);
        } else if (a == "--every" && i + 1 < argc) {
            o.every = std::atoi(argv[++i]);
        } else if (a == "--callgrind") {
            o.callgrind = true;
        } else if (a == "--binary" && i + 1 < argc) {
            o.binary = argv[++i];
        } else {
            o.what = a;
        }
    }
    ::signal(SIGPIPE, SIG_IGN);
    if (o.what == "cost" || o.what == "all") Cost(o);
    if (o.what == "service" || o.what == "all") ServiceCost(o);
    if (o.what == "storm" || o.what == "all") {
        // 100,000 events: in one second against a real minute, or spread
        // over windows of a shortened one.
        const int seconds = secondsSet ? o.seconds : (o.minute > 0 ? 3 * o.minute : 1);
        const int rate = rateSet ? o.rate : 100000 / seconds;
        Storm(o, rate, seconds, o.minute);
    }
    return 0;
}
