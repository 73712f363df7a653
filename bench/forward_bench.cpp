// Forwarding benchmark: build/corvane /service takes UDP datagrams on a
// loopback port and forwards them to an rsyslog tier (imptcp or imrelp, own
// config) on another. Prints, per protocol:
//   throughput: N events sent as fast as Corvane stores them; Corvane's stored
//     rate, the rate at which they arrived at rsyslog, the ratio, missing and
//     duplicates;
//   outage: R events/s for T seconds with the tier stopped for S seconds in
//     the middle; missing and duplicates after it returns.
// Usage: forward_bench [count] [rate] [seconds] [outage seconds] [tcp|relp|both]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/process_test_util.h"
#include "forward/rsyslog_peer.h"

namespace {

using Clock = std::chrono::steady_clock;
using corvane::testing::Rsyslog;
namespace fs = std::filesystem;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Counts lines holding "n=<number>" in a growing file, reading only what is new.
class Tally {
public:
    explicit Tally(std::string path, size_t expected)
        : path_(std::move(path)), seen_(expected + 1) {}
    void Update() {
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset_));
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof()) break;  // a line still being written
            offset_ += line.size() + 1;
            const size_t at = line.rfind("n=");
            if (at == std::string::npos) continue;
            const size_t n = std::strtoul(line.c_str() + at + 2, nullptr, 10);
            if (n < seen_.size()) {
                if (seen_[n]++ == 0) ++distinct_;
            }
        }
    }
    size_t distinct() const { return distinct_; }
    size_t duplicates() const {
        size_t d = 0;
        for (unsigned c : seen_) d += c > 1 ? c - 1 : 0;
        return d;
    }

private:
    std::string path_;
    std::vector<unsigned> seen_;
    size_t offset_ = 0;
    size_t distinct_ = 0;
};

// Lines of every .log file in the folder.
size_t StoredEvents(const std::string& folder) {
    size_t lines = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() != ".log") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string line;
        while (std::getline(in, line)) ++lines;
    }
    return lines;
}

struct Corvane {
    pid_t pid = -1;
    ~Corvane() { Stop(); }
    void Stop() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

void Send(corvane::testing::UdpSender& sender, size_t n) {
    const std::string text = "<134>bench app[1]: forwarded event n=" + std::to_string(n);
    while (!sender.Send(text)) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void Run(Rsyslog::Input input, const char* name, size_t count, int rate, int seconds, int outage) {
    char tmpl[] = "/tmp/corvane-forward-bench-XXXXXX";
    const std::string work = ::mkdtemp(tmpl);
    const std::string data = work + "/data";
    fs::create_directories(data);
    Rsyslog tier(input, work + "/tier");
    if (!tier.Start()) {
        std::fprintf(stderr, "rsyslogd did not start: %s\n", tier.Log().c_str());
        return;
    }
    std::ofstream(data + "/corvane.toml")
        << "[[forward]]\nname = \"bench\"\nprotocol = \"" << name << "\"\nhost = \"127.0.0.1\"\n"
        << "port = " << tier.port() << "\nqueue_limit_mib = 4096\n";
    const int port = corvane::testing::FreeUdpPort();
    Corvane corvane;
    corvane.pid = corvane::testing::SpawnService(
        {"CORVANE_DATA_DIR=" + data, "CORVANE_SYSLOG_PORT=" + std::to_string(port)},
        work + "/corvane.stderr");
    corvane::testing::UdpSender sender(port);
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // Throughput: as fast as Corvane stores (paced so the kernel drops none).
    Tally tally(work + "/tier/received.txt", count + rate * seconds);
    const auto start = Clock::now();
    Clock::time_point stored{}, arrived{};
    for (size_t n = 1; n <= count; ++n) {
        Send(sender, n);
        if (n % 20000 == 0) {
            while (StoredEvents(data) + 40000 < n) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
    while (Seconds(start, Clock::now()) < 600) {
        if (stored == Clock::time_point{} && StoredEvents(data) >= count) stored = Clock::now();
        tally.Update();
        if (tally.distinct() >= count) {
            arrived = Clock::now();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (stored == Clock::time_point{}) stored = Clock::now();
    if (arrived == Clock::time_point{}) arrived = Clock::now();
    const double storedRate = count / Seconds(start, stored);
    const double arrivedRate = count / Seconds(start, arrived);
    std::printf(
        "%s throughput: %zu events, stored %.0f/s, arrived at rsyslog %.0f/s (%.2fx), "
        "missing %zu, duplicates %zu\n",
        name, count, storedRate, arrivedRate, arrivedRate / storedRate, count - tally.distinct(),
        tally.duplicates());
    std::fflush(stdout);

    // Outage: a steady stream, the tier away for a while in the middle.
    const size_t first = count + 1, last = count + static_cast<size_t>(rate) * seconds;
    const auto begin = Clock::now();
    bool stopped = false, restarted = false;
    for (size_t n = first; n <= last; ++n) {
        const double due = static_cast<double>(n - first) / rate;
        while (Seconds(begin, Clock::now()) < due) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double t = Seconds(begin, Clock::now());
        if (!stopped && t >= (seconds - outage) / 2.0) {
            tier.Stop();
            stopped = true;
        }
        if (stopped && !restarted && t >= (seconds - outage) / 2.0 + outage) {
            tier.Start();
            restarted = true;
        }
        Send(sender, n);
    }
    if (!restarted) tier.Start();
    const auto sent = Clock::now();
    while (Seconds(sent, Clock::now()) < 300) {
        tally.Update();
        if (tally.distinct() >= last) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::printf(
        "%s outage: %d events/s for %d s, tier stopped for %d s: stored %zu, "
        "missing %zu, duplicates %zu, all in %.1f s after the last was sent\n",
        name, rate, seconds, outage, StoredEvents(data) - 0, last - tally.distinct(),
        tally.duplicates(), Seconds(sent, Clock::now()));
    std::fflush(stdout);
    corvane.Stop();
    tier.Stop();
    fs::remove_all(work);
}

}  // namespace

int main(int argc, char** argv) {
    const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    const int rate = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 60;
    const int outage = argc > 4 ? std::atoi(argv[4]) : 30;
    const std::string which = argc > 5 ? argv[5] : "both";
    if (which != "relp") Run(Rsyslog::Input::Tcp, "tcp", count, rate, seconds, outage);
    if (which != "tcp") Run(Rsyslog::Input::Relp, "relp", count, rate, seconds, outage);
    return 0;
}
