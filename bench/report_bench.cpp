// Loads reports over a million stored events and prints time and peak memory.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/event_record.h"
#include "engine/log_line.h"
#include "reports/report_loader.h"
#include "reports/report_sort.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

// Peak resident size since the last reset, in MiB.
long PeakMiB() {
    // VmHWM is the kernel's resident high-water mark in kB; dividing by 1024 gives MiB. Returns -1
    // if the line is absent.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    }
    return -1;
}
void ResetPeak() {
    // Writing "5" to clear_refs resets that high-water mark on Linux, so the next reading covers
    // only the report load.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Event i goes to file i % files, so each daily file holds every files-th event in rising order.
// Rerunning with the same folder truncates and replaces the files.
void WriteLogs(const fs::path& folder, int events, int files, int hosts, int messages) {
    const char* priorities[] = {"User.Informational", "Kernel.Alert", "Local7.Debug", "Mail.Error"};
    for (int f = 0; f < files; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "2024-01-%02d.log", f + 1);
        std::ofstream out(folder / name, std::ios::binary);
        std::string buffer;
        for (int i = f; i < events; i += files) {
            EventRecord ev;
            // i / 10 puts ten consecutive events in each second.
            ev.time = std::to_string(1704067200 + i / 10);
            ev.priority = priorities[i % 4];
            // The host index is split into the last two octets. For example, with 1000 hosts, i =
            // 1749 gives index 749, which becomes 10.0.2.249.
            ev.host = "10.0." + std::to_string((i % hosts) / 250) + "." +
                      std::to_string((i % hosts) % 250);
            // The messages argument bounds how many distinct message texts exist.
            ev.message = "sshd[" + std::to_string(i % messages) +
                         "]: session opened for user admin by (uid=0)";
            buffer += FormatLogLine(ev);
            // Flushing once the buffer passes 1 MiB bounds the writer's memory regardless of event
            // count.
            if (buffer.size() > (1 << 20)) {
                out << buffer;
                buffer.clear();
            }
        }
        out << buffer;
    }
}

void Run(const char* label, const fs::path& folder, ReportKind kind, int files) {
    // selectedLogs starts empty and is filled below with the exact names WriteLogs produced.
    ReportRequest request{kind, folder.string(), {}, "%Y-%m-%d %H:%M:%S"};
    for (int f = 0; f < files; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "2024-01-%02d.log", f + 1);
        request.selectedLogs.push_back(name);
    }
    ResetPeak();
    // Read right after the reset, this is the baseline against which the load's peak is compared.
    const long before = PeakMiB();
    std::atomic<bool> stop{false};
    int lastPercent = -1;
    auto t0 = std::chrono::steady_clock::now();
    // The progress callback keeps only the last percentage reported.
    ReportData data = LoadReport(request, stop, [&](int p) { lastPercent = p; });
    auto t1 = std::chrono::steady_clock::now();
    // Sorting is timed on its own, apart from loading.
    SortGroups(data, true);
    auto t2 = std::chrono::steady_clock::now();
    std::printf(
        "%-16s events %zu groups %zu  load %.2f s  sort %.3f s  peak %ld MiB (baseline %ld MiB)  "
        "last %d%%\n",
        label, data.eventCount(), data.order().size(),
        std::chrono::duration<double>(t1 - t0).count(),
        std::chrono::duration<double>(t2 - t1).count(), PeakMiB(), before, lastPercent);
}

}  // namespace

int main(int argc, char** argv) {
    const int events = argc > 1 ? std::atoi(argv[1]) : 1000000;
    std::string tmpl = (fs::temp_directory_path() / "corvane-report-bench-XXXXXX").string();
    const fs::path folder = ::mkdtemp(tmpl.data());
    const int files = 10;
    // TZ is set before any report runs, so time formatting does not depend on the host's zone.
    setenv("TZ", "UTC", 1);

    // The first data set has 1000 hosts and only 50 messages. The rewrite at 262 switches to
    // 100,000 messages, and the date report also runs on that second set.
    WriteLogs(folder, events, files, 1000, 50);
    std::printf("%d events, 1000 hosts, %d files, %.0f MiB of logs\n", events, files,
                static_cast<double>([&] {
                    uintmax_t s = 0;
                    for (auto& e : fs::directory_iterator(folder)) s += e.file_size();
                    return s;
                }()) /
                    (1 << 20));
    Run("host report", folder, ReportKind::Host, files);

    WriteLogs(folder, events, files, 1000, 100000);
    std::printf("%d events, 100000 distinct messages\n", events);
    Run("message report", folder, ReportKind::Message, files);
    Run("date report", folder, ReportKind::TimeDate, files);

    fs::remove_all(folder);
    return 0;
}
