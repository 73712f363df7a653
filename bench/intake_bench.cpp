// Intake benchmark: one sender pushes a burst of ~100-byte syslog datagrams at
// build/corvane /service on a loopback port, then at rsyslog (imudp + omfile,
// its own config and work folder, started by hand) on another loopback port.
// Prints sent, stored, loss and stored messages per second for each, and the
// ratio. Usage: intake_bench [count] [corvane binary] [rsyslogd binary]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "intake_receivers.h"

namespace {

using corvane::bench::CpuSeconds;
using corvane::bench::FolderLines;
using corvane::bench::FreeUdpPort;
using corvane::bench::StartCorvane;
using corvane::bench::StartRsyslog;
using corvane::bench::Stop;
using corvane::bench::WaitFor;
using corvane::testing::UdpPortTaken;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Sums the sizes of the files with that extension directly in the folder, without descending into
// subfolders. The error_code overloads mean a folder that does not exist yet gives 0 instead of
// throwing. Measure only checks this total for change, so it can poll every 20 ms without counting
// lines.
uintmax_t FolderBytes(const std::string& folder, const std::string& extension) {
    uintmax_t total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == extension) total += entry.file_size(ec);
    }
    return total;
}

// Sends `count` datagrams of about 100 bytes with sendmmsg, as fast as one
// thread can. Returns the number the kernel took.
size_t SendBurst(int port, size_t count) {
    corvane::bench::NumberedSender sender(port, "intake message");
    size_t sent = 0;
    while (sent < count) {
        // Batches hold at most 256 datagrams. For example, count 1000 goes out as 256, 256, 256
        // and 232.
        const size_t done = sender.Send(sent, std::min<size_t>(256, count - sent));
        // A batch the kernel takes none of ends the burst early. Loss is then reckoned against
        // r.sent, not against count.
        if (done == 0) break;
        sent += done;
    }
    return sent;
}

using Result = corvane::bench::IntakeResult;

// Sends the burst, then waits until the output stops growing.
Result Measure(int port, size_t count, const std::string& folder, const std::string& extension) {
    Result r;
    const auto start = Clock::now();
    r.sent = SendBurst(port, count);
    // The quiet timer starts after the burst, and any change in the byte total restarts it. The
    // loop ends once the output has not grown for 1.5 s.
    auto lastGrowth = Clock::now();
    uintmax_t lastBytes = FolderBytes(folder, extension);
    while (Clock::now() - lastGrowth < std::chrono::milliseconds(1500)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const uintmax_t bytes = FolderBytes(folder, extension);
        if (bytes != lastBytes) {
            lastBytes = bytes;
            lastGrowth = Clock::now();
        }
    }
    // The time runs up to the last growth seen, so the 1.5 s quiet tail is not counted. For
    // example, if the last growth was at 4.2 s and the loop ends near 5.7 s, seconds is 4.2.
    r.seconds = std::chrono::duration<double>(lastGrowth - start).count();
    r.stored = FolderLines(folder, extension);
    r.ok = true;
    return r;
}

void Print(const char* name, const Result& r) {
    // Loss is a percentage of what was sent, and 0 when nothing was sent. For example, sent
    // 1000000 and stored 990000 gives 1.00%.
    const double loss = r.sent ? 100.0 * (double(r.sent) - double(r.stored)) / double(r.sent) : 0;
    std::printf(
        "%-8s sent %zu  stored %zu  loss %.2f%%  %.0f msgs/s  (%.2f s, receiver CPU %.2f s = %.2f "
        "us/msg)\n",
        name, r.sent, r.stored, loss, r.Rate(), r.seconds, r.cpu,
        r.stored ? r.cpu * 1e6 / double(r.stored) : 0.0);
}

Result RunCorvane(const std::string& binary, size_t count, const std::string& work) {
    const int port = FreeUdpPort();
    const pid_t pid = StartCorvane(binary, work, {"CORVANE_SYSLOG_PORT=" + std::to_string(port)});
    Result r;
    // CPU is sampled only once the port is bound, so start-up work stays out of r.cpu. If the
    // receiver does not bind within 10 s, r keeps ok false and Stop ignores a pid of -1.
    if (pid > 0 && WaitFor([&] { return UdpPortTaken(port); }, std::chrono::seconds(10))) {
        const double cpu = CpuSeconds(pid);
        r = Measure(port, count, work + "/corvane", ".log");
        r.cpu = CpuSeconds(pid) - cpu;
    } else {
        std::fprintf(stderr, "corvane did not start; see %s/corvane.stderr\n", work.c_str());
    }
    Stop(pid);
    return r;
}

Result RunRsyslog(const std::string& binary, size_t count, const std::string& work) {
    const std::string dir = work + "/rsyslog";
    const int port = FreeUdpPort();
    // Only the imudp input is given here. StartRsyslog adds the "bench" ruleset that writes
    // out/bench.log, which is why Measure watches dir/out for ".log".
    const pid_t pid =
        StartRsyslog(binary, dir,
                     "global(workDirectory=\"" + dir +
                         "\")\nmodule(load=\"imudp\")\n"
                         "input(type=\"imudp\" address=\"127.0.0.1\" port=\"" +
                         std::to_string(port) + "\" rcvbufSize=\"16m\" ruleset=\"bench\")\n");
    Result r;
    if (pid > 0 && WaitFor([&] { return UdpPortTaken(port); }, std::chrono::seconds(10))) {
        const double cpu = CpuSeconds(pid);
        r = Measure(port, count, dir + "/out", ".log");
        r.cpu = CpuSeconds(pid) - cpu;
    } else {
        std::fprintf(stderr, "rsyslogd did not start; see %s/rsyslog.stderr\n", dir.c_str());
    }
    Stop(pid);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const size_t count = argc > 1 ? std::stoul(argv[1]) : 1000000;
    const std::string corvane = argc > 2 ? argv[2] : CORVANE_BINARY;
    const std::string rsyslogd = argc > 3 ? argv[3] : "/usr/sbin/rsyslogd";

    char tmpl[] = "/tmp/corvane-intake-XXXXXX";
    // mkdtemp fills in the XXXXXX of tmpl in place. Both receivers share this folder, Corvane
    // under work/corvane and rsyslog under work/rsyslog.
    const std::string work = ::mkdtemp(tmpl);
    std::printf("intake: %zu datagrams of about 100 bytes, one sender, loopback\n", count);

    const Result ours = RunCorvane(corvane, count, work);
    if (ours.ok) Print("corvane", ours);

    Result theirs;
    // Without an executable rsyslogd, theirs keeps ok false, so no ratio is printed.
    if (::access(rsyslogd.c_str(), X_OK) == 0) {
        theirs = RunRsyslog(rsyslogd, count, work);
        if (theirs.ok) Print("rsyslog", theirs);
    } else {
        std::printf("rsyslog  not installed (%s); no comparison\n", rsyslogd.c_str());
    }
    if (ours.ok && theirs.ok && theirs.Rate() > 0) {
        std::printf("ratio    corvane/rsyslog stored msgs/s: %.2f\n", ours.Rate() / theirs.Rate());
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    // The exit status reflects only Corvane's run.
    return ours.ok ? 0 : 1;
}
