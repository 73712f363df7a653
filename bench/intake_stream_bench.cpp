// Stream intake benchmark: 8 loopback connections send octet-counted syslog
// frames of about 100 bytes, as fast as they can, into build/corvane
// /service and into rsyslog (own config, work folder and pid file, in the
// foreground): over TCP (rsyslog imptcp) and over TLS (rsyslog imtcp with
// the ossl driver). Prints stored messages per second, loss and the
// receiver's CPU per message, and the ratios. Then holds 10,000 idle TCP
// connections open on Corvane and prints its memory, and the rate of one
// busy connection with and without them.
// Usage: intake_stream_bench [count] [tcp|tls|idle|all] [idle connections]
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "forward/rsyslog_peer.h"
#include "intake_receivers.h"

namespace {

using corvane::bench::CpuSeconds;
using corvane::bench::FolderLines;
using corvane::bench::StartCorvane;
using corvane::bench::StartRsyslog;
using corvane::bench::Stop;
using corvane::bench::WaitFor;
using corvane::testing::ConnectTcp;
using corvane::testing::FreeTcpPort;
using corvane::testing::TcpListening;
using corvane::testing::TestCertificates;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// This is the default number of parallel sender connections. Idle passes 1 instead.
constexpr int kConnections = 8;

// One sender connection, plain or TLS.
class Sender {
public:
    // With a TLS context, the handshake runs right after the connect. If it fails, the SSL object
    // is freed and the socket closed, so ok() reports false. With a null context the connection
    // stays plain.
    Sender(int port, SSL_CTX* tls) : fd_(ConnectTcp("127.0.0.1", port)) {
        if (fd_ < 0 || !tls) return;
        ssl_ = SSL_new(tls);
        SSL_set_fd(ssl_, fd_);
        if (SSL_connect(ssl_) != 1) {
            SSL_free(ssl_);
            ssl_ = nullptr;
            ::close(fd_);
            fd_ = -1;
        }
    }
    // Ends the stream and waits for the receiver to close: closing with
    // unread bytes (a TLS session ticket) would reset the connection and
    // lose what the receiver has not read yet.
    ~Sender() {
        // SSL_shutdown sends the TLS close notice before the write side is half-closed.
        if (ssl_) SSL_shutdown(ssl_);
        if (fd_ >= 0) {
            ::shutdown(fd_, SHUT_WR);
            // The 10 s receive timeout bounds the drain. If the receiver never closes, recv fails
            // on the timeout and the destructor goes on.
            timeval tv{10, 0};
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            char buf[4096];
            while (::recv(fd_, buf, sizeof buf, 0) > 0) {
            }
        }
        if (ssl_) SSL_free(ssl_);
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // send and SSL_write may take only part of the bytes, so this loops until all are written. Any
    // zero or negative return fails the whole write, with no retry.
    bool Write(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ssl_ ? SSL_write(ssl_, bytes.data() + done, static_cast<int>(bytes.size() - done))
                     : ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

private:
    int fd_;
    SSL* ssl_ = nullptr;
};

// Frames first .. first + n - 1 of sender `who`, octet-counted.
void AppendFrames(std::string& out, int who, size_t first, size_t n) {
    // Each frame is the decimal length, a space, then the message. The number is padded to nine
    // digits, so for a one-digit sender every message is 88 bytes, well inside text[160]. For
    // example, sender 3, frame 42 carries "stream 3 000000042" as a 91-byte frame.
    for (size_t i = first; i < first + n; ++i) {
        char text[160];
        const int len = std::snprintf(
            text, sizeof text,
            "<14>Dec 12 15:00:00 benchhost bench[4242]: stream %d %09zu user=alice action=login ok",
            who, i);
        out += std::to_string(len);
        out += ' ';
        out.append(text, static_cast<size_t>(len));
    }
}

// Sends `count` frames over `connections` connections; false when one failed.
bool SendAll(int port, SSL_CTX* tls, size_t count, int connections) {
    std::atomic<bool> ok{true};
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c) {
        // Each connection gets its own thread. ok is atomic because any of them may clear it. A
        // failing thread stops only itself, while the others keep sending.
        threads.emplace_back([&, c] {
            Sender s(port, tls);
            if (!s.ok()) {
                ok = false;
                return;
            }
            // The first count % connections senders take one extra frame. For example, 1000003
            // frames over 8 connections gives 125001 to senders 0 to 2 and 125000 to the rest.
            // Frames are numbered from 0 for each sender.
            const size_t mine =
                count / connections + (static_cast<size_t>(c) < count % connections);
            std::string buffer;
            // Frames go out 512 at a time, about 46 KB per Write.
            for (size_t i = 0; i < mine; i += 512) {
                buffer.clear();
                AppendFrames(buffer, c, i, std::min<size_t>(512, mine - i));
                if (!s.Write(buffer)) {
                    ok = false;
                    return;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    return ok;
}

using Result = corvane::bench::IntakeResult;

// Sends, then waits until every line is stored (or nothing more comes for 3 s).
Result Measure(pid_t pid, int port, SSL_CTX* tls, size_t count, const std::string& folder,
               int connections = kConnections) {
    Result r;
    // Lines are counted relative to those already stored, so Idle can measure twice in the same
    // folder. CPU is sampled before sending starts.
    const size_t before = FolderLines(folder, ".log");
    const double cpu = CpuSeconds(pid);
    const auto start = Clock::now();
    // The Sender destructors wait for the receiver to close, so this returns only after every
    // connection has ended. On failure the result keeps ok false.
    if (!SendAll(port, tls, count, connections)) {
        std::fprintf(stderr, "sending failed\n");
        return r;
    }
    size_t last = 0;
    auto lastGrowth = Clock::now();
    for (;;) {
        const size_t now = FolderLines(folder, ".log") - before;
        if (now != last) {
            last = now;
            lastGrowth = Clock::now();
        }
        // The loop stops once every frame is stored, or after 3 s with no growth. For example,
        // 999000 lines still found after 3 s quiet gives stored 999000 and seconds up to the last
        // growth.
        if (now >= count || Clock::now() - lastGrowth > std::chrono::seconds(3)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.seconds = std::chrono::duration<double>(lastGrowth - start).count();
    r.cpu = CpuSeconds(pid) - cpu;
    r.stored = last;
    r.ok = true;
    return r;
}

void Print(const char* name, size_t count, const Result& r) {
    // The min keeps lost at 0 rather than wrapping if more lines than count were stored.
    std::printf("%-14s stored %zu of %zu (lost %zu)  %.0f msgs/s  CPU %.2f s = %.2f us/msg\n", name,
                r.stored, count, count - std::min(count, r.stored), r.Rate(), r.cpu,
                r.CpuPerMessageUs());
    std::fflush(stdout);
}

// Reads the VmRSS figure from /proc in KiB. stol skips the leading blanks and stops at " kB". It
// returns 0 if the line is absent.
long RssKib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

// The client accepts TLS 1.2 or later and checks the server certificate against the test CA. A
// failed check makes SSL_connect fail, so Sender reports not ok and the run reports sending
// failed.
SSL_CTX* ClientContext() {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_load_verify_locations(ctx, TestCertificates::Shared().Path("ca.pem").c_str(), nullptr);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    return ctx;
}

// Corvane against rsyslog on one transport.
void Compare(bool tls, size_t count, const std::string& work) {
    const auto& pki = TestCertificates::Shared();
    SSL_CTX* ctx = tls ? ClientContext() : nullptr;
    const char* what = tls ? "tls" : "tcp";
    std::printf("%s: %zu octet-counted frames of about 100 bytes over %d connections\n", what,
                count, kConnections);

    // Corvane and rsyslog each get their own free port and folder, and run one after the other.
    // Both use the same client context.
    const int port = FreeTcpPort();
    std::string listen = "[[listen]]\nprotocol = \"" + std::string(what) +
                         "\"\naddress = \"127.0.0.1\"\nport = " + std::to_string(port) + "\n";
    if (tls) {
        listen += "certificate = \"" + pki.Path("server.pem") + "\"\nkey = \"" +
                  pki.Path("server.key") + "\"\n";
    }
    const std::string ours = work + "/" + what + "-corvane";
    // The listen block becomes corvane.toml in ours/corvane, the same folder Measure counts.
    const pid_t corvane = StartCorvane(CORVANE_BINARY, ours, {}, listen);
    Result a;
    if (WaitFor([&] { return TcpListening(port); }, std::chrono::seconds(10))) {
        a = Measure(corvane, port, ctx, count, ours + "/corvane");
        Print("corvane", count, a);
    } else {
        std::fprintf(stderr, "corvane did not listen; see %s/corvane.stderr\n", ours.c_str());
    }
    Stop(corvane);

    const int theirPort = FreeTcpPort();
    const std::string dir = work + "/" + what + "-rsyslog";
    // The global() opened here is closed in either branch. The TLS branch loads imtcp with the
    // ossl driver and the test server certificate and key. The plain branch uses imptcp.
    std::string input = "global(workDirectory=\"" + dir + "\"";
    if (tls) {
        input += " defaultNetstreamDriverCAFile=\"" + pki.Path("ca.pem") +
                 "\" defaultNetstreamDriverCertFile=\"" + pki.Path("server.pem") +
                 "\" defaultNetstreamDriverKeyFile=\"" + pki.Path("server.key") + "\")\n" +
                 "module(load=\"imtcp\" streamDriver.name=\"ossl\" streamDriver.mode=\"1\" "
                 "streamDriver.authMode=\"anon\")\n" +
                 "input(type=\"imtcp\" address=\"127.0.0.1\" port=\"" + std::to_string(theirPort) +
                 "\" ruleset=\"bench\")\n";
    } else {
        input += ")\nmodule(load=\"imptcp\")\ninput(type=\"imptcp\" address=\"127.0.0.1\" port=\"" +
                 std::to_string(theirPort) + "\" ruleset=\"bench\")\n";
    }
    const pid_t rsyslog = StartRsyslog("/usr/sbin/rsyslogd", dir, input);
    Result b;
    if (WaitFor([&] { return TcpListening(theirPort); }, std::chrono::seconds(10))) {
        b = Measure(rsyslog, theirPort, ctx, count, dir + "/out");
        Print("rsyslog", count, b);
    } else {
        std::fprintf(stderr, "rsyslogd did not listen; see %s/rsyslog.stderr\n", dir.c_str());
    }
    Stop(rsyslog);
    // The ratios are printed only when both runs finished with a positive rsyslog rate and CPU,
    // which avoids dividing by zero. A rate ratio above 1 or a CPU ratio below 1 favours Corvane.
    if (a.ok && b.ok && b.Rate() > 0 && b.CpuPerMessageUs() > 0) {
        std::printf("ratio          rate %.2fx rsyslog, CPU per message %.2fx rsyslog\n",
                    a.Rate() / b.Rate(), a.CpuPerMessageUs() / b.CpuPerMessageUs());
    }
    // The context is freed only after both runs, since both Measure calls use it.
    if (ctx) SSL_CTX_free(ctx);
}

// Idle connections held open on a TCP listener: memory, and one busy
// connection's rate with and without them.
void Idle(size_t count, int idle, const std::string& work) {
    // Raises this process's open-file limit to the idle count plus 1024 of room. The return is not
    // checked. If connects fail, the loop below stops early and held.size() shows how many were
    // actually held.
    rlimit limit{static_cast<rlim_t>(idle) + 1024, static_cast<rlim_t>(idle) + 1024};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    const int port = FreeTcpPort();
    const std::string dir = work + "/idle";
    const pid_t corvane = StartCorvane(
        CORVANE_BINARY, dir, {},
        "[[listen]]\nprotocol = \"tcp\"\naddress = \"127.0.0.1\"\nport = " + std::to_string(port) +
            "\nmax_connections = " + std::to_string(idle + 100) +
            "\nmax_connections_per_address = " + std::to_string(idle + 100) + "\n");
    if (!WaitFor([&] { return TcpListening(port); }, std::chrono::seconds(10))) {
        std::fprintf(stderr, "corvane did not listen; see %s/corvane.stderr\n", dir.c_str());
        Stop(corvane);
        return;
    }
    // The baseline runs over one connection before any idle ones exist. The second run reuses the
    // folder, which works because Measure counts only new lines.
    const Result alone = Measure(corvane, port, nullptr, count, dir + "/corvane", 1);
    const long before = RssKib(corvane);
    std::vector<int> held;
    for (int i = 0; i < idle; ++i) {
        const int fd = ConnectTcp("127.0.0.1", port);
        if (fd < 0) break;
        held.push_back(fd);
    }
    // Every connection accepted before measuring.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long with = RssKib(corvane);
    const Result busy = Measure(corvane, port, nullptr, count, dir + "/corvane", 1);
    std::printf(
        "idle: %zu connections held open; corvane RSS %ld KiB before, %ld KiB with them "
        "(%.1f KiB each)\n",
        held.size(), before, with, held.empty() ? 0.0 : double(with - before) / held.size());
    Print("busy, alone", count, alone);
    Print("busy, beside", count, busy);
    // The held sockets are closed only after the busy run beside them.
    for (int fd : held) ::close(fd);
    Stop(corvane);
}

}  // namespace

// SIGPIPE is ignored below, so writing to a closed peer fails instead of ending the process.
// SSL_write has no MSG_NOSIGNAL of its own. The idle run sends a fifth of count.
int main(int argc, char** argv) {
    const size_t count = argc > 1 ? std::stoul(argv[1]) : 1000000;
    const std::string which = argc > 2 ? argv[2] : "all";
    const int idle = argc > 3 ? std::stoi(argv[3]) : 10000;
    ::signal(SIGPIPE, SIG_IGN);
    char tmpl[] = "/tmp/corvane-intake-stream-XXXXXX";
    const std::string work = ::mkdtemp(tmpl);
    // An unrecognised mode runs nothing and still exits 0.
    if (which == "tcp" || which == "all") Compare(false, count, work);
    if (which == "tls" || which == "all") Compare(true, count, work);
    if (which == "idle" || which == "all") Idle(count / 5, idle, work);
    std::error_code ec;
    // The error_code keeps a failed cleanup from throwing.
    fs::remove_all(work, ec);
    return 0;
}
