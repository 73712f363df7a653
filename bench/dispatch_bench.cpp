// Action dispatch figures: the engine-side cost per accepted event, a flood
// of 100,000 events against a slow command, program starts per second, and
// system-log entries per second.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "actions/action_workers.h"
#include "bench_events.h"
#include "engine/dispatch.h"
#include "support/local_socket.h"

using namespace corvane;

namespace {

// Counts each Run, Mail and SetEvent job and does nothing else with it, so EngineSideCost times
// the dispatch itself without starting programs, sending mail or writing log entries.
struct NullSink : IActionSink {
    size_t runs = 0, mails = 0, events = 0;
    void Run(RunJob) override { ++runs; }
    void Mail(MailJob) override { ++mails; }
    void SetEvent(EventLogJob) override { ++events; }
};

// Every event has the same host, and a message that begins with "disk full" and ends with the
// index, so each message differs from the others.
AcceptedEvent Event(int i) {
    AcceptedEvent ev;
    ev.record = {"1720000000", "User.Error", "10.0.0.9", "disk full on /var " + std::to_string(i)};
    ev.address = "10.0.0.9";
    return ev;
}

void EngineSideCost() {
    CCorvaneDoc doc;
    // Nine actions with "*nomatchN*" message patterns plus the "hit" action below make the ten
    // actions named in the printed line.
    for (int i = 0; i < 9; ++i) {
        CActionItem a;
        a.message = "*nomatch" + std::to_string(i) + "*";
        a.runCommand = "/bin/true;$message;;;;";
        doc.actions["other" + std::to_string(i)] = a;
    }
    CActionItem hit;
    hit.message = "disk*";
    hit.runCommand = "/usr/bin/logger;-t corvane -p user.err $host $message;;;;";
    hit.mailRecipients = "ops@example.net;";
    hit.windowsEvent = "Error;Corvane;$message from $host;";
    doc.actions["hit"] = hit;
    NullSink sink;
    CActionDispatch dispatch(sink);
    // The rate is n / s; for example, 200,000 events in 0.5 s prints 400000 events/s.
    const int n = 200000;
    bench::Stopwatch w;
    for (int i = 0; i < n; ++i) dispatch.OnEventAccepted(Event(i), doc);
    double s = w.Seconds();
    std::printf(
        "dispatch, 10 actions (1 firing run+mail+log): %d events in %.3f s = %.0f events/s\n", n, s,
        n / s);
}

// Uses the real CActionWorkers with a command that sleeps one second, so the jobs pile up; the
// figures are how fast dispatch accepts events, and how many jobs the workers report as dropped or
// still running once the loop ends.
void Flood() {
    CCorvaneDoc doc;
    CActionItem slow;
    slow.runCommand = "sleep;1;;;;";
    doc.actions["slow"] = slow;
    std::atomic<int> reports{0};
    CActionWorkers workers({}, [&](const std::string&) { ++reports; });
    CActionDispatch dispatch(workers);
    bench::Stopwatch w;
    for (int i = 0; i < 100000; ++i) dispatch.OnEventAccepted(Event(i), doc);
    double s = w.Seconds();
    std::printf(
        "flood, 100,000 events with \"sleep 1\": dispatched in %.3f s (%.0f events/s), "
        "%llu dropped, %d programs running\n",
        s, 100000 / s, static_cast<unsigned long long>(workers.Dropped()),
        workers.RunningPrograms());
}

void ProgramStarts() {
    // A pool of 64 slots shared by every run below; Running() on it is polled afterwards to learn
    // when the started programs have been reaped.
    auto slots = std::make_shared<ProgramSlots>(64);
    const int n = 2000;
    bench::Stopwatch w;
    // Each CSyslogThreadRun is built and run on this thread, one after another, so "started" is
    // the start cost on a single worker; the loop index is passed as the argument.
    for (int i = 0; i < n; ++i)
        CSyslogThreadRun({{"/bin/true", std::to_string(i)}, "", "", ""}, slots).Run();
    double started = w.Seconds();
    while (slots->Running() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    double s = w.Seconds();
    std::printf(
        "run command, one worker: %d starts of /bin/true in %.3f s = %.0f starts/s, "
        "all reaped after %.3f s\n",
        n, started, n / started, s);
}

// Binds a datagram socket in a temporary folder and points CORVANE_EVENTLOG_SOCKET at it, so the
// entries sent by SetEvent can be counted here.
void SystemLogEntries() {
    std::string folder = bench::MakeTempFolder("corvane-logbench");
    std::string path = folder + "/log.sock";
    int fd = testing::BindUnix(path, SOCK_DGRAM);
    // Set before CActionWorkers is built in the block below, so it is in place before any entry is
    // sent.
    setenv("CORVANE_EVENTLOG_SOCKET", path.c_str(), 1);
    const int n = 20000;
    std::atomic<int> got{0};
    std::thread reader([&] {
        char buffer[4096];
        while (got < n && recv(fd, buffer, sizeof buffer, 0) > 0) ++got;
    });
    {
        // The workers are destroyed at the end of this block, before the socket is shut down.
        CActionWorkers workers;
        bench::Stopwatch w;
        for (int i = 0; i < n; ++i) {
            workers.SetEvent({"Warning", "bench", "entry " + std::to_string(i)});
            // Keep within the queue bound: this measures entries, not drops.
            while (i - got > 512) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // Waits until every entry is either received or reported as dropped, giving up after 30 s.
        while (got + workers.Dropped() < static_cast<uint64_t>(n) && w.Seconds() < 30) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        double s = w.Seconds();
        std::printf("system log: %d entries received in %.3f s = %.0f entries/s, %llu dropped\n",
                    got.load(), s, got / s, static_cast<unsigned long long>(workers.Dropped()));
    }
    // Shutting the socket down lets a reader that is still waiting in recv, because fewer than n
    // entries arrived, return so that the join can finish.
    shutdown(fd, SHUT_RDWR);
    close(fd);
    reader.join();
    std::filesystem::remove_all(folder);
}

}  // namespace

int main() {
    EngineSideCost();
    Flood();
    ProgramStarts();
    SystemLogEntries();
    return 0;
}
