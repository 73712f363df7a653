// Figures for finding and watching with 1,000,000 events in the list: a
// text filter and a regular expression from the query to the updated list,
// the GUI thread's longest stall with a filter active while 20,000 events/s
// arrive, the hosts view opening with 10,000 hosts, and the statistics
// charts redrawing.
#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include "host/app.h"
#include "monitor/monitor_message.h"
#include "monitor/ui/events_model.h"
#include "monitor/ui/hosts_view.h"
#include "monitor/ui/stats_view.h"

using namespace corvane;

namespace {

// Returns CPU seconds used by the calling thread only, so work on the reader thread and in other
// processes is not counted.
double ThreadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Builds synthetic event i: timestamps spread over the 600,000 s before now (i = 999,999 gives now
// - 1), six priorities in turn, and hosts "10.X.0.Y" with X = i % 10000 / 250 and Y = i % 250,
// which gives 40 × 250 = 10,000 hosts. Only indices with i % 100000 == 7 carry "link down", so
// there are 10 such rows in a million; the other messages end with ports from 40000 to 59999.
EventRecord Event(int64_t now, int i) {
    static const char* const pri[] = {"Security.Critical", "Local7.Informational", "Kernel.Warning",
                                      "User.Notice",       "Daemon.Error",         "Mail.Debug"};
    std::string message = i % 100000 == 7 ? "eth1: link down on port 4242"
                                          : "sshd[" + std::to_string(1000 + i % 5000) +
                                                "]: Accepted publickey for admin from 192.0.2." +
                                                std::to_string(i % 250) + " port " +
                                                std::to_string(40000 + i % 20000);
    return {std::to_string(now - 600000 + i * 6 / 10), pri[i % 6],
            "10." + std::to_string(i % 10000 / 250) + ".0." + std::to_string(i % 250),
            std::move(message)};
}

// A single measurement in milliseconds: the wall time and the GUI thread's CPU time.
struct Timing {
    double wallMs, cpuMs;
};

// From the query to the list showing its result.
Timing Filter(EventsModel& model, const EventQuery& q) {
    // The loop pumps the event loop for as long as model.Filtering() holds, so the time covers the
    // whole filter and not only the SetQuery call.
    QElapsedTimer t;
    t.start();
    const double cpu = ThreadCpu();
    (void)model.SetQuery(q);
    while (model.Filtering()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();  // the view lays the new rows out
    return {static_cast<double>(t.nsecsElapsed()) / 1e6, (ThreadCpu() - cpu) * 1000};
}

// Takes the middle wall time and the middle CPU time separately, so the two can come from
// different runs. With 20 runs it takes index 10, the upper of the two middle values. v is a copy,
// so the caller's order stays as it was.
Timing Median(std::vector<Timing> v) {
    std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.wallMs < b.wallMs; });
    Timing m = v[v.size() / 2];
    std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.cpuMs < b.cpuMs; });
    m.cpuMs = v[v.size() / 2].cpuMs;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the views be created and painted without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int kRows = 1000000;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    CCorvaneApp app;
    EventsModel model(app);
    QTableView view;
    view.setModel(&model);
    view.verticalHeader()->hide();
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(20);
    view.resize(900, 600);
    view.show();

    QElapsedTimer t;
    t.start();
    // Rows are pushed directly into Rows() between BeginBulkLoad and EndBulkLoad.
    model.BeginBulkLoad();
    for (int i = 0; i < kRows; ++i) model.Rows().PushTop(Event(now, i));
    model.EndBulkLoad();
    std::printf("%d events in the list (hosts %zu) in %.2f s\n", model.TotalCount(),
                model.Stats().Hosts().Size(), t.elapsed() / 1000.0);

    for (const auto& [name, text, regex] : std::vector<std::tuple<const char*, const char*, bool>>{
             {"text, rare term (10 rows)", "link down", false},
             {"text, common term (all rows)", "accepted", false},
             {"regex, rare (10 rows)", "link (up|down) on port [0-9]+$", true},
             {"regex, common", "port 4[0-9]{4}$", true}}) {
        std::vector<Timing> runs;
        int shown = 0;
        for (int i = 0; i < 20; ++i) {
            EventQuery q;
            q.text = text;
            q.regex = regex;
            runs.push_back(Filter(model, q));
            // Records the row count after the timed query, before the reset on the next line
            // changes it.
            shown = model.ShownCount();
            // Resetting to the empty query means each timed run starts from the full list; the
            // reset's own time is not kept.
            Filter(model, {});  // back to every event between runs
        }
        const Timing m = Median(runs);
        std::printf("filter %-30s -> %7d rows: median %6.1f ms wall, %6.1f ms CPU (20 runs)\n",
                    name, shown, m.wallMs, m.cpuMs);
    }

    // A filter active while 20,000 events/s arrive for 5 s.
    {
        EventQuery q;
        q.text = "accepted";
        q.severityRule = SeverityRule::AtLeast;
        q.severity = SeverityClass::Warning;
        Filter(model, q);
        std::atomic<int> sent{0};
        const int total = model.TotalCount();
        // Sends 100,000 Add messages paced 50 µs apart, which is 20,000/s for 5 s. Each goes
        // through ApplyMonitorMessage on this non-GUI thread, with timestamps from now + 600000
        // onward, after the stored ones.
        std::thread reader([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < 100000; ++i) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(i * 50));
                ApplyMonitorMessage(FormatMonitorMessage(MonitorKind::Add, Event(now + 600000, i)),
                                    app, model);
                ++sent;
            }
        });
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        double lastCpu = ThreadCpu(), worstWall = 0, worstCpu = 0;
        QTimer tick;
        // The timer is meant to fire every 5 ms. The gap between two ticks is how long the GUI
        // thread was blocked; for example, ticks at 100 ms and 180 ms record an 80 ms stall. The
        // largest gap is kept.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 n = clock.elapsed();
            const double c = ThreadCpu();
            worstWall = std::max(worstWall, static_cast<double>(n - last));
            worstCpu = std::max(worstCpu, (c - lastCpu) * 1000);
            last = n;
            lastCpu = c;
        });
        tick.start(5);
        // Runs until every message has been sent and the model holds all 100,000 of them, with a
        // limit of 30 s.
        while ((sent < 100000 || model.TotalCount() < total + 100000) && clock.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        reader.join();
        std::printf(
            "filter active, 20,000 events/s for 5 s: %d added, %d shown; GUI thread max stall "
            "%.0f ms wall, %.0f ms CPU\n",
            model.TotalCount() - total, model.ShownCount(), worstWall, worstCpu);
        // Clears the filter so the later views start from the full list.
        Filter(model, {});
    }

    // 10,000 hosts: the view opening, from nothing to a painted table.
    {
        t.restart();
        const double cpu = ThreadCpu();
        // Timed from construction through one event pass and grab(), which paints the widget into
        // a pixmap, so the figure covers the view up to its first painted table.
        CHostsView hosts(app, model.Stats());
        hosts.resize(900, 600);
        hosts.show();
        QApplication::processEvents();
        hosts.grab();
        std::printf("hosts view with %d hosts opened in %.1f ms wall, %.1f ms CPU\n",
                    hosts.Model().rowCount(), static_cast<double>(t.nsecsElapsed()) / 1e6,
                    (ThreadCpu() - cpu) * 1000);
    }

    // Statistics: both time charts refilled and painted, then the top lists.
    {
        // The chart figures below measure a refill and paint of both charts; the top lists are
        // finished outside the timed part.
        CStatsView stats(model.Rows(), model.Stats());
        stats.resize(1000, 700);
        stats.show();
        QApplication::processEvents();
        std::vector<Timing> runs;
        for (int i = 0; i < 20; ++i) {
            // Adds and flushes one event so the charts have a change to refill; the timer is
            // restarted afterwards, so this step is not counted.
            model.AddEvent(Event(now, i));  // a change, so the charts refill
            model.FlushPending();
            t.restart();
            const double cpu = ThreadCpu();
            stats.Refresh(now + i);
            stats.MinuteChart()->grab();
            stats.HourChart()->grab();
            runs.push_back(
                {static_cast<double>(t.nsecsElapsed()) / 1e6, (ThreadCpu() - cpu) * 1000});
            // Done after the measurement is pushed, so finishing the top lists stays out of the
            // chart figure.
            stats.FinishTopLists();
        }
        const Timing m = Median(runs);
        std::printf(
            "statistics charts refill and redraw: median %.1f ms wall, %.1f ms CPU (20 runs)\n",
            m.wallMs, m.cpuMs);
        t.restart();
        const double cpu = ThreadCpu();
        // Recounting the top lists and finishing them are timed together here.
        stats.RecountTopLists(now);
        stats.FinishTopLists();
        std::printf(
            "top 10 hosts and messages of the last day over %d events: %.0f ms wall, %.0f ms CPU\n",
            model.TotalCount(), static_cast<double>(t.nsecsElapsed()) / 1e6,
            (ThreadCpu() - cpu) * 1000);
    }
    return 0;
}
