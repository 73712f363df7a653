// Figures for the events list: start-up load of 1,000,000 stored events,
// 100,000 "Delete:" against it, and 20,000 "Add:" per second for 10 s over
// the real monitor socket while a table view shows the list.
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "engine/event_record.h"
#include "engine/log_line.h"
#include "host/app.h"
#include "host/startup_load.h"
#include "monitor/monitor_client.h"
#include "monitor/monitor_message.h"
#include "monitor/monitor_server.h"
#include "monitor/ui/events_model.h"
#include "platform/unix_socket.h"

using namespace corvane;

namespace {

// Reads the given clock in seconds; ThreadCpu uses it with the calling thread's CPU clock.
double CpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}
double ThreadCpu() {
    return CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives whole MB. It is a peak, so it
// never goes down during the run.
long PeakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// Stored event i has the timestamp now - 1,000,000 + i, one second apart, and the same i always
// gives the same record. The Delete messages rely on this to name an event that is in the list.
// Hosts are "10.0.X.1" with X below 200.
EventRecord Stored(int64_t now, int i) {
    static const char* const pri[] = {"Security.Critical", "Local7.Informational", "Kernel.Warning",
                                      "User.Notice",       "Daemon.Error",         "Mail.Debug"};
    return {std::to_string(now - 1000000 + i), pri[i % 6], "10.0." + std::to_string(i % 200) + ".1",
            "sshd[" + std::to_string(1000 + i % 5000) +
                "]: Accepted publickey for admin from 192.0.2." + std::to_string(i % 250) +
                " port " + std::to_string(40000 + i % 20000)};
}

// Spins the event loop until done() or the limit; returns the longest gap
// between two ticks of a 5 ms timer, the GUI thread's worst stall, in wall
// time and in the GUI thread's own CPU time (which a busy machine's
// scheduler does not inflate).
struct Stall {
    double wallMs = 0, cpuMs = 0;
};
Stall RunMeasuringStalls(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed();
    double lastCpu = ThreadCpu();
    Stall worst;
    QTimer tick;
    // Each tick records the largest wall gap and GUI-thread CPU gap since the previous tick. The
    // first gap is measured from when this function started.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const double cpu = ThreadCpu();
        worst.wallMs = std::max(worst.wallMs, static_cast<double>(now - last));
        worst.cpuMs = std::max(worst.cpuMs, (cpu - lastCpu) * 1000);
        last = now;
        lastCpu = cpu;
    });
    tick.start(5);
    // Each processEvents call runs for at most 5 ms, so done() and the time limit are checked
    // often.
    while (!done() && clock.elapsed() < limitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int kRows = 1000000;
    char tmpl[] = "/tmp/corvane-bench-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    const int64_t now = static_cast<int64_t>(std::time(nullptr));

    // 1,000,000 stored events in 12 daily files.
    {
        std::string chunk;
        // Twelve files named 2026-01-01 to 2026-01-12; f < 9 adds the leading zero. File f holds
        // the indices from f × kRows / 12 up to (f + 1) × kRows / 12, so f = 0 covers 0 to 83,332.
        for (int f = 0; f < 12; ++f) {
            std::ofstream out(
                dir + "/2026-01-" + (f < 9 ? "0" : "") + std::to_string(f + 1) + ".log",
                std::ios::binary);
            for (int i = f * kRows / 12; i < (f + 1) * kRows / 12; ++i) {
                chunk += FormatLogLine(Stored(now, i));
                // Writes in pieces of a little over 1 MiB. The rest is written at the end of each
                // file, so no line ends up in the wrong file.
                if (chunk.size() > (1 << 20)) {
                    out << chunk;
                    chunk.clear();
                }
            }
            out << chunk;
            chunk.clear();
        }
    }
    // Taken before the app and model exist, so the load's growth can be compared with it.
    const long rssBefore = PeakRssMb();

    CCorvaneApp app;
    app.dataFolder = dir;
    EventsModel model(app);
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->hide();
    view.resize(900, 600);
    view.show();

    QElapsedTimer t;
    t.start();
    const double loadCpu = ThreadCpu();
    model.BeginBulkLoad();
    StartupLoadResult r = LoadStoredEvents(app, model.Rows(), now);
    model.EndBulkLoad();
    QApplication::processEvents();
    std::printf(
        "start-up load: %zu events from %zu files in %.2f s (%.2f s CPU); peak memory %ld MB (%ld "
        "MB before)\n",
        r.rows, r.files, t.elapsed() / 1000.0, ThreadCpu() - loadCpu, PeakRssMb(), rssBefore);

    // 100,000 "Delete:" for random stored events, through the reader path.
    std::mt19937 rng(1);
    // taken marks every index already chosen, so no event is deleted twice; the later batches use
    // it to pick only rows that are still present.
    std::vector<std::string> deletes;
    std::vector<char> taken(kRows, 0);
    while (deletes.size() < 100000) {
        const int i = static_cast<int>(rng() % kRows);
        if (taken[i]) continue;
        taken[i] = 1;
        deletes.push_back(FormatMonitorMessage(MonitorKind::Delete, Stored(now, i)));
    }
    t.restart();
    // The deletions are applied off the GUI thread. The GUI loop runs until 100,000 rows are gone,
    // with a limit of 60 s.
    std::thread reader([&] {
        for (const std::string& m : deletes) ApplyMonitorMessage(m, app, model);
    });
    const Stall deleteStall =
        RunMeasuringStalls([&] { return model.rowCount() == kRows - 100000; }, 60000);
    reader.join();
    std::printf(
        "100,000 Delete: against %d rows: %.2f s (rows left %d); GUI thread max stall %.0f ms "
        "wall, %.0f ms CPU\n",
        kRows, t.elapsed() / 1000.0, model.rowCount(), deleteStall.wallMs, deleteStall.cpuMs);

    // Deletions as removal runs: the 100,000 oldest left (one run at the
    // bottom, as a removal pass sends them) with a row selected on top, then
    // 16 scattered ones (16 runs, the most that are not a reset) and 500
    // (a reset). The selection tells whether the view was reset.
    {
        // Row 0 is selected before the batches; after each batch the output reports whether it is
        // still selected.
        view.selectionModel()->select(model.index(0, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        std::vector<std::string> oldest, scattered;
        // Takes the lowest untaken indices, which are the events with the earliest timestamps,
        // until 100,000 are collected.
        for (int i = 0; i < kRows && oldest.size() < 100000; ++i) {
            if (!taken[i]) {
                taken[i] = 1;
                oldest.push_back(FormatMonitorMessage(MonitorKind::Delete, Stored(now, i)));
            }
        }
        std::vector<std::string> few;
        while (few.size() < 16) {
            const int i = static_cast<int>(rng() % kRows);
            if (taken[i]) continue;
            taken[i] = 1;
            few.push_back(FormatMonitorMessage(MonitorKind::Delete, Stored(now, i)));
        }
        while (scattered.size() < 500) {
            const int i = static_cast<int>(rng() % kRows);
            if (taken[i]) continue;
            taken[i] = 1;
            scattered.push_back(FormatMonitorMessage(MonitorKind::Delete, Stored(now, i)));
        }
        // Each batch is applied on the GUI thread itself, then the loop runs until the row count
        // has dropped by the batch size; for example, 900,000 rows minus 100,000 gives 800,000.
        for (const auto* batch : {&oldest, &few, &scattered}) {
            const int before = model.rowCount();
            const int want = before - static_cast<int>(batch->size());
            t.restart();
            const double cpu = ThreadCpu();
            for (const std::string& m : *batch) ApplyMonitorMessage(m, app, model);
            const Stall stall = RunMeasuringStalls([&] { return model.rowCount() == want; }, 60000);
            std::printf(
                "%zu Delete: %s: %.0f ms wall, %.0f ms GUI CPU; max stall %.0f ms wall, %.0f ms "
                "CPU; selection %s\n",
                batch->size(), batch == &oldest ? "of the oldest (one run)" : "scattered",
                static_cast<double>(t.elapsed()), (ThreadCpu() - cpu) * 1000, stall.wallMs,
                stall.cpuMs, view.selectionModel()->isRowSelected(0, {}) ? "kept" : "lost");
        }
    }

    // 20,000 "Add:" per second for 10 s from an engine-side client over monitor.sock.
    CSyslogScanThread server(app, model, MonitorSocketPath(dir), app.monitorStop);
    // The server listens on the monitor socket in the data folder; if it cannot start, the bench
    // stops with exit code 1.
    if (const Result<void> started = server.Start(); !started) {
        std::printf("monitor server: %s\n", started.error().c_str());
        return 1;
    }
    std::atomic<int> sent{0};
    const int startRows = model.rowCount();
    std::thread engine([&] {
        // If the connection fails, the thread returns with sent still at 0, and the wait below
        // ends at its 30 s limit.
        const int fd = platform::ConnectUnix(MonitorSocketPath(dir), SOCK_SEQPACKET);
        if (fd < 0) return;
        const auto start = std::chrono::steady_clock::now();
        // 200,000 messages at 50 µs apart take 10 s.
        for (int i = 0; i < 200000; ++i) {
            // Paced: event i leaves at i / 20,000 s.
            std::this_thread::sleep_until(start + std::chrono::microseconds(i * 50));
            const std::string m = FormatMonitorMessage(MonitorKind::Add, Stored(now + 1000000, i));
            // Only complete sends are counted. MSG_NOSIGNAL makes a send to a closed peer fail
            // instead of raising SIGPIPE.
            if (::send(fd, m.data(), m.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(m.size()))
                ++sent;
        }
        ::close(fd);
    });
    t.restart();
    QElapsedTimer sending;
    sending.start();
    // Done once every message has been sent and every row has arrived, or after 30 s.
    const Stall addStall = RunMeasuringStalls(
        [&] { return sent.load() == 200000 && model.rowCount() == startRows + 200000; }, 30000);
    engine.join();
    std::printf(
        "20,000 Add:/s for 10 s: %d sent, %d rows added in %.2f s; GUI thread max stall %.0f ms "
        "wall, %.0f ms CPU\n",
        sent.load(), model.rowCount() - startRows, t.elapsed() / 1000.0, addStall.wallMs,
        addStall.cpuMs);
    std::printf("peak memory at the end: %ld MB\n", PeakRssMb());
    // Signals the server to stop and joins it before the data folder holding its socket is
    // removed.
    app.monitorStop.Set();
    server.Join();
    std::filesystem::remove_all(dir);
    return 0;
}
