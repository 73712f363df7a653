// The event loop behind the TCP listeners, measured apart from the rest of
// the engine: one thread reads octet-counted frames from 8 loopback
// connections (and, in a second round, with 10,000 idle connections open
// beside them) and frames them with StreamFramer, once with a plain epoll
// loop and once with standalone Asio (when its headers are installed).
// Prints the reading thread's CPU per frame and the wall time.
// Usage: stream_loop_bench [frames]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/stream_framing.h"
#include "support/net.h"

#if __has_include(<asio.hpp>)
#define HAVE_ASIO 1
#include <asio.hpp>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using corvane::testing::ConnectTcp;
using corvane::testing::ListenOnLoopback;
// Each sender carries frames / kSenders frames.
constexpr int kSenders = 8;

// Collects every framed message. Both loops report counter.frames, and the loop ends once it
// reaches the expected total.
class Counter : public corvane::FrameSink {
public:
    void OnFrame(std::string_view frame) override {
        ++frames;
        bytes += frame.size();
    }
    size_t frames = 0;
    size_t bytes = 0;
};

// Measures CPU of the calling thread only, so sender threads and idle sockets' peers are excluded.
double ThreadCpu() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The bytes one sender writes: `count` octet-counted frames of ~100 bytes.
std::string Stream(size_t count, int sender) {
    std::string out;
    char text[160];
    for (size_t i = 0; i < count; ++i) {
        // snprintf returns the payload length, which then becomes the octet-count prefix. A
        // 100-byte text is sent as "100 " followed by the text.
        const int len = std::snprintf(text, sizeof text,
                                      "<14>1 2026-01-01T00:00:00Z host bench %d - - message %09zu "
                                      "user=alice action=login ok",
                                      sender, i);
        out += std::to_string(len) + ' ';
        out.append(text, static_cast<size_t>(len));
    }
    return out;
}

void Send(int fd, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. The close after the loop gives
        // the reader EOF once everything is sent.
        const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
    ::close(fd);
}

struct Figures {
    double cpu = 0, wall = 0;
    size_t frames = 0;
    long memoryKiB = 0;  // resident size of the process as the round ends
};

// Reads VmRSS in kB. Returns 0 if the file or the line is missing.
long MemoryKiB() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    char line[256];
    long kib = 0;
    while (f && std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "VmRSS: %ld", &kib) == 1) break;
    }
    if (f) std::fclose(f);
    return kib;
}

// Level-triggered epoll, one shared 64 KiB read buffer, one read per ready
// connection per wake.
Figures RunEpoll(int listenFd, size_t expected) {
    const int ep = ::epoll_create1(0);
    // Level-triggered registration of the listener: pending connections keep it ready until they
    // are accepted.
    epoll_event ev{EPOLLIN, {.fd = listenFd}};
    ::epoll_ctl(ep, EPOLL_CTL_ADD, listenFd, &ev);
    // The table is indexed directly by descriptor number, with one framer per connection, so a
    // frame split across reads continues on the next read.
    std::vector<std::unique_ptr<corvane::StreamFramer>> framers(1 << 16);
    std::vector<char> buf(65536);
    epoll_event events[256];
    Counter counter;
    const double cpu0 = ThreadCpu();
    const auto t0 = Clock::now();
    while (counter.frames < expected) {
        // The 1 s timeout lets the loop recheck the frame count even when no socket is ready.
        const int n = ::epoll_wait(ep, events, 256, 1000);
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == listenFd) {
                // This drains every pending connection. The listener was made nonblocking in
                // Round, so accept4 ends with an error instead of blocking, and SOCK_NONBLOCK
                // makes each new socket nonblocking too.
                for (int c; (c = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
                    framers[c] = std::make_unique<corvane::StreamFramer>(65536);
                    epoll_event cev{EPOLLIN, {.fd = c}};
                    ::epoll_ctl(ep, EPOLL_CTL_ADD, c, &cev);
                }
                continue;
            }
            // Only one read per ready socket per wake. Data left unread keeps it level-triggered
            // ready, so the next epoll_wait reports it again.
            const ssize_t got = ::read(fd, buf.data(), buf.size());
            // Zero means the sender closed. Closing the descriptor also drops it from the epoll
            // set, and the framer is freed.
            if (got <= 0) {
                ::close(fd);
                framers[fd].reset();
                continue;
            }
            framers[fd]->Feed({buf.data(), static_cast<size_t>(got)}, counter);
        }
    }
    Figures f{ThreadCpu() - cpu0, std::chrono::duration<double>(Clock::now() - t0).count(),
              counter.frames, MemoryKiB()};
    // Closes the connections still open when the target is reached, including the server side of
    // every idle connection.
    for (size_t fd = 0; fd < framers.size(); ++fd) {
        if (framers[fd]) ::close(static_cast<int>(fd));
    }
    ::close(ep);
    return f;
}

#ifdef HAVE_ASIO
// One io_context on one thread; each connection reads into a buffer of its own.
struct AsioConnection : std::enable_shared_from_this<AsioConnection> {
    // Each pending read's handler holds a shared_ptr to the connection, keeping it alive. After an
    // error, no new read is queued, and the last reference goes away.
    AsioConnection(asio::ip::tcp::socket s, Counter& c) : socket(std::move(s)), counter(c) {}
    void Read() {
        socket.async_read_some(asio::buffer(buf),
                               [self = shared_from_this()](std::error_code ec, size_t n) {
                                   if (ec) return;
                                   self->framer.Feed({self->buf.data(), n}, self->counter);
                                   self->Read();
                               });
    }
    asio::ip::tcp::socket socket;
    Counter& counter;
    corvane::StreamFramer framer{65536};
    std::array<char, 65536> buf;
};

Figures RunAsio(int listenFd, size_t expected) {
    asio::io_context io(1);
    // The acceptor adopts a duplicate descriptor, so closing it does not close the listener that
    // Round closes afterwards.
    asio::ip::tcp::acceptor acceptor(io, asio::ip::tcp::v4(), ::dup(listenFd));
    Counter counter;
    // The accept handler re-arms itself after each completion, whether it succeeded or not.
    std::function<void()> accept = [&] {
        acceptor.async_accept([&](std::error_code ec, asio::ip::tcp::socket s) {
            if (!ec) std::make_shared<AsioConnection>(std::move(s), counter)->Read();
            accept();
        });
    };
    accept();
    const double cpu0 = ThreadCpu();
    const auto t0 = Clock::now();
    while (counter.frames < expected) io.run_one_for(std::chrono::seconds(1));
    return {ThreadCpu() - cpu0, std::chrono::duration<double>(Clock::now() - t0).count(),
            counter.frames, MemoryKiB()};
}
#endif

template <class Loop>
void Round(const char* name, size_t frames, int idle, Loop loop) {
    int port = 0;
    const int listenFd = ListenOnLoopback(4096, port);
    ::fcntl(listenFd, F_SETFL, O_NONBLOCK);
    std::vector<std::string> streams;
    for (int s = 0; s < kSenders; ++s) streams.push_back(Stream(frames / kSenders, s));
    Figures f;
    std::thread server([&] { f = loop(listenFd, frames); });
    std::vector<int> idlers;
    for (int i = 0; i < idle; ++i) idlers.push_back(ConnectTcp("127.0.0.1", port));
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
        senders.emplace_back([&, s] { Send(ConnectTcp("127.0.0.1", port), streams[s]); });
    }
    for (auto& t : senders) t.join();
    server.join();
    for (int fd : idlers) ::close(fd);
    ::close(listenFd);
    // ns/frame is CPU time times 1e9 over frames. For example, 0.5 s over 1,000,000 frames gives
    // 500 ns.
    std::printf("%-6s %6d idle  %zu frames  %.3f s wall  %.3f s CPU  %.0f ns/frame  %ld MiB\n",
                name, idle, f.frames, f.wall, f.cpu, f.cpu * 1e9 / double(f.frames),
                f.memoryKiB / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    const size_t frames = argc > 1 ? std::stoul(argv[1]) : 1000000;
    // Line buffering prints each result as soon as its round ends.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    rlimit lim{};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    // Raises the soft descriptor limit to the hard limit so the idle connections can be opened.
    lim.rlim_cur = lim.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &lim);
    std::printf("stream loop: %zu octet-counted frames over %d connections\n", frames, kSenders);
    // Both ends of every idle connection live in this process.
    const int most = static_cast<int>((lim.rlim_cur - 1000) / 2);
    for (int idle : {0, std::min(10000, most)}) {
        Round("epoll", frames, idle, RunEpoll);
#ifdef HAVE_ASIO
        Round("asio", frames, idle, RunAsio);
#else
        std::printf("asio   not installed (libasio-dev); no comparison\n");
#endif
    }
    return 0;
}
