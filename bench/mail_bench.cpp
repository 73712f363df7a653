// Mail figures: MD5, base64 and body encoding throughput, and plain SMTP
// deliveries per second to a minimal server on the loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "actions/base64.h"
#include "actions/md5.h"
#include "actions/smtp_client.h"
#include "actions/smtp_message.h"
#include "support/net.h"

using namespace corvane;
using Clock = std::chrono::steady_clock;

namespace {

template <typename F>
double Seconds(F work) {
    auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Throughput() {
    // 64 MiB of 'x' gets a newline every 97 bytes and a dot every 991 bytes, so the input mixes
    // short lines and dots rather than one uniform run. Where both steps meet (every 96,127
    // bytes), the dot overwrites the newline.
    std::string data(64 << 20, 'x');
    for (size_t i = 0; i < data.size(); i += 97) data[i] = '\n';
    for (size_t i = 0; i < data.size(); i += 991) data[i] = '.';
    // Every rate below divides this raw size by the time. The decode figure is therefore charged
    // against 64 MiB, not against the longer encoded text it actually reads.
    double mb = data.size() / 1048576.0;
    std::string sink;
    double t = Seconds([&] { sink = MD5(data).hex_digest(); });
    std::printf("MD5:              %8.0f MB/s\n", mb / t);
    t = Seconds([&] { sink = EncodeBase64(data); });
    std::printf("base64 encode:    %8.0f MB/s\n", mb / t);
    // Decodes the base64 text left in sink by the encode step, so the encode line must run first.
    t = Seconds([&] { sink = DecodeBase64(sink); });
    std::printf("base64 decode:    %8.0f MB/s\n", mb / t);
    t = Seconds([&] { sink = smtp::EncodeBody(data); });
    std::printf("body encoding:    %8.0f MB/s\n", mb / t);
}

// Answers every command at once; one connection at a time, as a plain relay would.
void Serve(int listenFd, std::atomic<bool>& stop) {
    // stop is checked only between connections. accept blocks, so Deliveries sets stop and then
    // shuts down the listening socket, which makes accept fail and lets the loop see the flag.
    while (!stop) {
        int fd = accept(listenFd, nullptr, nullptr);
        if (fd < 0) continue;
        // The write result is deliberately dropped; the (void)! form silences unused-result
        // warnings.
        auto say = [&](const char* text) { (void)!write(fd, text, std::strlen(text)); };
        say("220 bench\r\n");
        std::string pending;
        bool data = false;
        char buf[8192];
        // A QUIT reply does not close the socket here, so each session ends only when the client
        // closes or a read fails.
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
            pending.append(buf, static_cast<size_t>(n));
            // Splits on CRLF, leaving any partial line in pending for the next read. The erase
            // runs after each handled line.
            for (size_t end; (end = pending.find("\r\n")) != std::string::npos;
                 pending.erase(0, end + 2)) {
                std::string line = pending.substr(0, end);
                // In data mode every line is swallowed until a lone "."; dot-stuffed lines such as
                // ".." do not end it.
                if (data) {
                    if (line == ".") {
                        data = false;
                        say("250 queued\r\n");
                    }
                } else if (line == "DATA") {
                    data = true;
                    say("354 go\r\n");
                } else if (line == "QUIT") {
                    say("221 bye\r\n");
                } else {
                    // HELO, MAIL, RCPT and anything else get 250 without being parsed.
                    say("250 OK\r\n");
                }
            }
        }
        close(fd);
    }
}

void Deliveries() {
    int port = 0;
    const int fd = corvane::testing::ListenOnLoopback(64, port);
    std::atomic<bool> stop{false};
    // The server thread handles one connection at a time, so deliveries are strictly sequential.
    std::thread server(Serve, fd, std::ref(stop));

    smtp::SmtpSettings s;
    s.server = "127.0.0.1";
    s.port = std::to_string(port);
    s.sender = "bench@example.com";
    const int count = 2000;
    int ok = 0;
    std::string body =
        "Date: now\r\nPriority: User.Error\r\nHost: 10.0.0.9\r\nMessage: disk full\r\n";
    double t = Seconds([&] {
        for (int i = 0; i < count; ++i)
            ok += smtp::SendMail(s, "ops@example.com", "disk full", body).delivered;
    });
    std::printf("plain deliveries: %8.0f /s (%d of %d accepted, one connection each)\n", count / t,
                ok, count);
    // stop must be set before the shutdown, or the failing accept would loop again instead of
    // leaving; join comes last.
    stop = true;
    shutdown(fd, SHUT_RDWR);
    close(fd);
    server.join();
}

}  // namespace

int main() {
    Throughput();
    Deliveries();
}
