// Intake under load: a paced stream of datagrams (default 100,000/s for 30 s)
// at build/corvane /service while the log files are busy (0 is the same
// stream with nothing else going on, to tell the machine's share apart):
//   a  the service's removal pass rewrites today's 400 MB file,
//   b  the service's file export and SQLite export read today's 1 GB file
//      (3.5M events),
//   c  a window's start-up load (the same code, in this process) reads a
//      1M-event folder and rewrites its files.
// Prints per scenario: datagrams sent, events stored, lost (and how many the
// kernel dropped), how long the intake thread spent in flock and how long
// lines waited for a lock (from `perf trace`, which times system calls in
// the kernel without stopping the thread, when --trace is given), the
// service's CPU time and peak memory, and when the background work ended.
// Usage: intake_under_load_bench [0abc|all] [--rate N] [--seconds S]
//        [--trace] [--binary path]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_process.h"
#include "config/settings_file.h"
#include "engine/event_record.h"
#include "engine/log_line.h"
#include "engine/log_store.h"
#include "export/db_export.h"
#include "export/odbc.h"
#include "host/app.h"
#include "host/startup_load.h"
#include "monitor/event_rows.h"

namespace {

using namespace corvane;
using bench::CpuSeconds;
using bench::FreeUdpPort;
using bench::ReadText;
using bench::Spawn;
using bench::WaitFor;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

struct Options {
    std::string scenarios = "all";
    int rate = 100000;
    int seconds = 30;
    bool trace = false;
    std::string binary = CORVANE_BINARY;
};

// Lines of about `size` bytes; `expired` ones are 2 hours old and Debug
// (the removal rule below takes them), the others are fresh.
void WriteEvents(const std::string& path, size_t count, size_t size, double expiredShare,
                 int64_t now) {
    const std::string pad(size > 120 ? size - 120 : 1, 'x');
    std::string buffer;
    const size_t every = expiredShare > 0 ? static_cast<size_t>(1.0 / expiredShare) : 0;
    for (size_t i = 0; i < count; ++i) {
        const bool expired = every > 0 && i % every == 0;
        EventRecord ev{std::to_string(expired ? now - 7200 : now - 60),
                       expired ? "Local7.Debug" : "User.Notice",
                       "10.0." + std::to_string(i % 200) + "." + std::to_string(i % 250),
                       "stored " + std::to_string(i) + " sshd[1234]: Accepted publickey " + pad};
        AppendLogLine(buffer, ev);
        if (buffer.size() > (8 << 20)) {
            logstore::Append(path, buffer);
            buffer.clear();
        }
    }
    logstore::Append(path, buffer);
}

long PeakKiB(pid_t pid) {
    std::istringstream status(ReadText("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// Datagrams the kernel dropped at the socket bound to the port.
unsigned long KernelDrops(int port) {
    char hexPort[8];
    std::snprintf(hexPort, sizeof hexPort, ":%04X", port);
    unsigned long drops = 0;
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        std::istringstream in(ReadText(table));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream f(line);
            std::string slot, local;
            f >> slot >> local;
            if (local.size() < 5 || local.substr(local.size() - 5) != hexPort) continue;
            std::string last, field;
            while (f >> field) last = field;
            drops += std::stoul(last);
        }
    }
    return drops;
}

// Sends `rate` datagrams a second for `seconds`, each with its number.
size_t SendPaced(int port, int rate, int seconds, std::atomic<bool>& stop) {
    bench::NumberedSender sender(port, "bench");
    constexpr size_t kBatch = 50;
    const auto slot = std::chrono::nanoseconds(1000000000LL * kBatch / rate);
    const size_t total = static_cast<size_t>(rate) * static_cast<size_t>(seconds);
    size_t sent = 0;
    auto next = Clock::now();
    while (sent < total && !stop) {
        sent += sender.Send(sent, std::min(kBatch, total - sent));
        next += slot;
        std::this_thread::sleep_until(next);
    }
    return sent;
}

// Distinct bench events stored in the folder.
size_t StoredBenchEvents(const std::string& folder, size_t sent) {
    std::vector<bool> seen(sent, false);
    size_t distinct = 0;
    for (const std::string& path : logstore::ListLogFiles(folder)) {
        logstore::ReadLines(path, [&](std::string_view line) {
            const size_t at = line.find(" bench ");
            if (at == std::string_view::npos) return;
            const size_t n =
                std::strtoull(std::string(line.substr(at + 7, 9)).c_str(), nullptr, 10);
            if (n < seen.size() && !seen[n]) {
                seen[n] = true;
                ++distinct;
            }
        });
    }
    return distinct;
}

// From perf trace -e flock: the longest flock call of the intake (the only
// caller with LOCK_NB, "EX|NB") and the longest time its lines waited for a
// lock held elsewhere (first EAGAIN to the next success on that file).
struct LockFigures {
    size_t calls = 0, busy = 0;
    double longestCall = 0, longestWait = 0;  // ms
};

LockFigures ReadTrace(const std::string& path) {
    LockFigures f;
    std::istringstream in(ReadText(path));
    std::string line;
    std::map<std::string, double> waitingSince;  // per descriptor
    while (std::getline(in, line)) {
        const size_t call = line.find("flock(fd: ");
        if (call == std::string::npos || line.find("cmd: EX|NB") == std::string::npos) continue;
        const double at = std::atof(line.c_str());
        const size_t open = line.find('(');
        const double took = open == std::string::npos ? 0 : std::atof(line.c_str() + open + 1);
        const std::string fd = line.substr(call + 10, line.find(',', call) - call - 10);
        ++f.calls;
        f.longestCall = std::max(f.longestCall, took);
        if (line.find("EAGAIN") != std::string::npos) {
            ++f.busy;
            waitingSince.emplace(fd, at);
        } else if (auto it = waitingSince.find(fd); it != waitingSince.end()) {
            f.longestWait = std::max(f.longestWait, at - it->second);
            waitingSince.erase(it);
        }
    }
    return f;
}

// Rows of the export table in the SQLite file (0 while it is busy).
size_t TableRows(const std::string& file) {
    odbc::Connection db;
    if (!fs::exists(file) || !db.Open("Driver=SQLite3;Database=" + file + ";", 5)) return 0;
    odbc::Statement count(db);
    std::string text;
    if (!count.ExecDirect("SELECT COUNT(*) FROM Corvane") || !count.Fetch() ||
        !count.GetText(1, text)) {
        return 0;
    }
    return std::strtoull(text.c_str(), nullptr, 10);
}

struct Scenario {
    char name;
    const char* what;
    std::function<void(const std::string& data, const std::string& out, CCorvaneDoc& doc)> prepare;
    // Background work of this process while the stream runs (c); returns a note.
    std::function<std::string(const std::string& data)> during;
    // When the service's background work is over (file replaced, export written).
    std::function<bool(const std::string& data, const std::string& out)> done;
};

void Run(const Scenario& s, const Options& o) {
    const std::string folder = [] {
        std::string tmpl = (fs::temp_directory_path() / "corvane-load-XXXXXX").string();
        return std::string(::mkdtemp(tmpl.data()));
    }();
    const std::string data = folder + "/data", out = folder + "/out";
    fs::create_directories(data);
    fs::create_directories(out);
    CCorvaneDoc doc;
    doc.removalAge.fill(0);
    const auto prepared = Clock::now();
    s.prepare(data, out, doc);
    if (const Result<void> written = WriteSettingsFile(data + "/Corvane.ini", doc); !written) {
        std::fprintf(stderr, "settings: %s\n", written.error().c_str());
        return;
    }
    uintmax_t bytes = 0;
    for (const auto& path : logstore::ListLogFiles(data)) bytes += fs::file_size(path);
    std::printf("\n(%c) %s\n    prepared %.0f MB of log files in %.1f s\n", s.name, s.what,
                double(bytes) / 1e6,
                std::chrono::duration<double>(Clock::now() - prepared).count());
    std::fflush(stdout);

    const int port = FreeUdpPort();
    const pid_t service =
        Spawn({o.binary, "/service"},
              {"CORVANE_DATA_DIR=" + data, "CORVANE_SYSLOG_PORT=" + std::to_string(port)},
              folder + "/stderr");
    if (service < 0 ||
        !WaitFor(
            [&] { return ReadText(folder + "/stderr").find("receiving") != std::string::npos; },
            std::chrono::seconds(60))) {
        std::printf("    service did not start: %s\n", ReadText(folder + "/stderr").c_str());
        ::kill(service, SIGKILL);
        return;
    }
    const std::string trace = folder + "/trace.txt";
    pid_t tracer = -1;
    if (o.trace) {
        const char* extra = std::getenv("BENCH_TRACE");  // e.g. "--duration 5" (debugging)
        std::vector<std::string> command = {"perf", "trace", "-o",
                                            trace,  "-p",    std::to_string(service)};
        if (extra) {
            command.push_back(extra);
        } else {
            command.insert(command.begin() + 2, {"-e", "flock"});
        }
        tracer = Spawn(command, {}, folder + "/perf.err");
        WaitFor([&] { return fs::exists(trace); }, std::chrono::seconds(10));
    }
    const double cpuBefore = CpuSeconds(service);
    const auto start = Clock::now();

    std::atomic<bool> stop{false};
    size_t sent = 0;
    std::thread sender([&] { sent = SendPaced(port, o.rate, o.seconds, stop); });
    double doneAt = -1;
    std::thread watcher([&] {
        while (!stop) {
            if (doneAt < 0 && s.done && s.done(data, out)) {
                doneAt = std::chrono::duration<double>(Clock::now() - start).count();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::string note;
    if (s.during) {
        std::this_thread::sleep_for(std::chrono::seconds(2));
        note = s.during(data);
    }
    sender.join();
    // Settle: until the stored count stops growing for 2 s.
    size_t stored = 0, last = ~size_t{0};
    auto lastGrowth = Clock::now();
    while (Clock::now() - lastGrowth < std::chrono::seconds(2)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        stored = StoredBenchEvents(data, sent);
        if (stored != last) {
            last = stored;
            lastGrowth = Clock::now();
        }
    }
    // The background work may outlast the stream (a large export): its peak
    // memory counts, so wait for it (at most 10 minutes).
    if (s.done) WaitFor([&] { return doneAt >= 0; }, std::chrono::minutes(10));
    const unsigned long drops = KernelDrops(port);
    const long peak = PeakKiB(service);
    const double cpu = CpuSeconds(service) - cpuBefore;
    stop = true;
    watcher.join();
    if (tracer > 0) {
        ::kill(tracer, SIGINT);
        ::waitpid(tracer, nullptr, 0);
    }
    ::kill(service, SIGTERM);
    int status = 0;
    ::waitpid(service, &status, 0);

    std::printf("    sent %zu, stored %zu, lost %zu (kernel drops %lu)\n", sent, stored,
                sent - stored, drops);
    std::printf("    service: %.1f s CPU, peak memory %.0f MB\n", cpu, double(peak) / 1024.0);
    if (doneAt >= 0) std::printf("    background work over after %.1f s\n", doneAt);
    if (!note.empty()) std::printf("    %s\n", note.c_str());
    if (o.trace) {
        const LockFigures f = ReadTrace(trace);
        std::printf(
            "    intake flock calls %zu, longest %.3f ms; %zu found the file locked, "
            "lines waited at most %.1f ms\n",
            f.calls, f.longestCall, f.busy, f.longestWait);
    }
    const std::string err = ReadText(folder + "/stderr");
    if (err.find("lost") != std::string::npos || err.find("cannot") != std::string::npos) {
        std::printf("    service said: %s", err.c_str());
    }
    std::fflush(stdout);
    if (std::getenv("BENCH_TRACE")) {
        std::printf("    trace kept in %s\n", trace.c_str());
    } else {
        fs::remove_all(folder);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rate" && i + 1 < argc) {
            o.rate = std::atoi(argv[++i]);
        } else if (a == "--seconds" && i + 1 < argc) {
            o.seconds = std::atoi(argv[++i]);
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--binary" && i + 1 < argc) {
            o.binary = argv[++i];
        } else if (a.rfind("--", 0) == 0) {
            std::fprintf(stderr, "unknown option %s\n", a.c_str());
            return 2;
        } else {
            o.scenarios = a;
        }
    }
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const std::string today = DailyLogFileName(now);
    // Debug events older than a minute go; the rest stays.
    auto debugRule = [](CCorvaneDoc& d) {
        d.removalAge.fill(0);
        d.removalUnit.fill(kUnitMinutes);
        d.removalAge[static_cast<int>(SeverityClass::Debug)] = 1;
    };

    const Scenario scenarios[] = {
        {'0', "nothing else happens (the machine's own baseline)",
         [&](const std::string& data, const std::string&, CCorvaneDoc&) {
             WriteEvents(data + "/" + today, 1000, 200, 0, now);
         },
         nullptr, nullptr},
        {'a', "removal pass rewrites today's 400 MB file (1.5M lines, 750k expired)",
         [&](const std::string& data, const std::string&, CCorvaneDoc& doc) {
             WriteEvents(data + "/" + today, 1500000, 306, 0.5, now);
             debugRule(doc);
         },
         nullptr,
         [&, inode = std::make_shared<ino_t>(0)](const std::string& data, const std::string&) {
             struct stat st {};
             if (::stat((data + "/" + today).c_str(), &st) != 0) return false;
             if (*inode == 0) *inode = st.st_ino;
             return st.st_ino != *inode;
         }},
        {'b', "file export and SQLite export read today's 1 GB file (3.5M events, 3.5M rows)",
         [&](const std::string& data, const std::string& out, CCorvaneDoc& doc) {
             WriteEvents(data + "/" + today, 3500000, 300, 0, now);
             // The table already holds the events, as it does after the first
             // export: each run reads 3.5M rows back and compares them.
             const auto t = Clock::now();
             const DbExportResult first = ExportToDatabase(
                 data, "Driver=SQLite3;Database=" + out + "/events.db;", doc.dateTimeFormat);
             std::printf("    table filled with %zu rows beforehand in %.0f s\n", first.inserted,
                         std::chrono::duration<double>(Clock::now() - t).count());
             doc.exportCsv = 1;
             doc.textExportFolder = out;
             doc.textExportInterval = 60;
             doc.exportAccess = 1;
             doc.dbLocation = "Driver=SQLite3;Database=" + out + "/events.db;";
             doc.dbExportInterval = 60;
         },
         nullptr,
         [](const std::string&, const std::string& out) {
             return fs::exists(out + "/Corvane.csv") && TableRows(out + "/events.db") > 3500000;
         }},
        {'c', "a window's start-up load reads a 1M-event folder and rewrites its files",
         [&](const std::string& data, const std::string&, CCorvaneDoc&) {
             for (int day = 1; day <= 9; ++day) {
                 char name[32];
                 std::snprintf(name, sizeof name, "2024-01-%02d.log", day);
                 WriteEvents(data + "/" + name, 100000, 200, 0.1, now);
             }
             WriteEvents(data + "/" + today, 100000, 200, 0.1, now);
         },
         [&](const std::string& data) {
             CCorvaneApp app;
             app.dataFolder = data;
             CCorvaneDoc rules;
             debugRule(rules);
             app.settings.Replace(rules);
             EventRows rows;
             const auto t = Clock::now();
             const StartupLoadResult r = LoadStoredEvents(app, rows, std::time(nullptr));
             char note[160];
             std::snprintf(note, sizeof note,
                           "start-up load: %zu rows, %zu expired lines erased, %zu files "
                           "rewritten, %.1f s",
                           r.rows, r.dropped, r.filesRewritten,
                           std::chrono::duration<double>(Clock::now() - t).count());
             return std::string(note);
         },
         nullptr},
    };
    std::printf("intake_under_load_bench: %d datagrams/s for %d s; load average at start: %s",
                o.rate, o.seconds, ReadText("/proc/loadavg").c_str());
    for (const Scenario& s : scenarios) {
        const bool all = o.scenarios == "all" && s.name != '0';
        if (all || o.scenarios.find(s.name) != std::string::npos) Run(s, o);
    }
    return 0;
}
