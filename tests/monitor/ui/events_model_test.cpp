/*
 * Exercises EventsModel and the home page CSyslogHomeDlg against a real CCorvaneApp. Events reach
 * the model in one of two ways. ApplyMonitorMessage reads "Add:" and "Delete:" text, moves the
 * app's per-severity counters and passes the record to the model. AddEvent and DeleteEvent call
 * the model directly, and what they queue shows up after FlushPending or once the event loop runs.
 * The model tests check batched inserts, newest-on-top order, removals in runs without a reset,
 * how pause and filter work together, and dates formatted from the current settings. The home page
 * tests set the app's counters, settings and engine or service state, then call RefreshHomePage or
 * a start handler and read the labels.
 */
#include "monitor/ui/events_model.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <thread>

#include "config/date_format.h"
#include "engine/engine_test_util.h"
#include "engine/exclude_tally.h"
#include "host/app.h"
#include "host/app_rig.h"
#include "host/engine_keeper.h"
#include "monitor/event_query.h"
#include "monitor/monitor_message.h"
#include "monitor/ui/home_page.h"
#include "platform/fake_service_control.h"
#include "support/qt_app.h"

using namespace corvane;

namespace {

using corvane::testing::EnsureApp;

// Polls done() for at most 10 seconds, running the event loop in 20 ms slices so work queued from
// other threads is delivered. It returns false on timeout instead of hanging the test.
bool ProcessUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 10000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Reads a cell the way a view would, through data() with DisplayRole.
QString Cell(EventsModel& m, int row, int column) {
    return m.data(m.index(row, column), Qt::DisplayRole).toString();
}

}  // namespace

TEST(EventsModel, ReaderThreadBurstArrivesBatchedNewestOnTop) {
    EnsureApp();
    CCorvaneApp app;
    EventsModel model(app);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    constexpr int kEvents = 5000;
    // The reader thread calls ApplyMonitorMessage off the GUI thread. It is joined before the
    // event loop runs, so all 5000 adds are pending when ProcessUntil starts delivering them.
    std::thread reader([&] {
        for (int i = 0; i < kEvents; ++i) {
            ApplyMonitorMessage(
                "Add:" + std::to_string(1700000000 + i) + ",Kernel.Warning,h,m" + std::to_string(i),
                app, model);
        }
    });
    reader.join();
    ASSERT_TRUE(ProcessUntil([&] { return model.rowCount() == kEvents; }));
    EXPECT_LT(inserts.count(), 10);  // one insert per batch, not per event
    // Newest on top: m4999, added last, is row 0, and m0 is the last row.
    EXPECT_EQ(Cell(model, 0, EventsModel::MessageColumn), "m4999");
    EXPECT_EQ(Cell(model, kEvents - 1, EventsModel::MessageColumn), "m0");
    EXPECT_EQ(app.severityCounts[static_cast<int>(SeverityClass::Warning)].load(), kEvents);

    // A delete names its row by the raw fields, in order with the adds.
    ApplyMonitorMessage("Delete:1700000010,Kernel.Warning,h,m10", app, model);
    ApplyMonitorMessage("Delete:1700000010,Kernel.Warning,h,m10", app,
                        model);  // no row left: counter only
    // Timestamp 5 is older than every other event, yet the row lands at row 0, so position follows
    // arrival, not date. Waiting for it also proves the two deletes before it were applied.
    ApplyMonitorMessage("Add:5,User.Notice,h,late", app, model);
    ASSERT_TRUE(ProcessUntil([&] { return Cell(model, 0, EventsModel::MessageColumn) == "late"; }));
    EXPECT_EQ(model.rowCount(), kEvents);
    // m9 starts at row 4999 − 9 = 4990. Removing m10 (row 4989, just above it) moves m9 to 4989,
    // and inserting "late" at row 0 moves it back to 4990, which is kEvents − 10.
    EXPECT_EQ(Cell(model, kEvents - 10, EventsModel::MessageColumn), "m9");
    // Both deletes lower the Warning counter, the second one even with no row left, giving 5000 −
    // 2. The Notice add does not touch this counter.
    EXPECT_EQ(app.severityCounts[static_cast<int>(SeverityClass::Warning)].load(), kEvents - 2);
}

TEST(EventsModel, ManyDeletionsKeepTheSelectionTheFilterAndThePause) {
    EnsureApp();
    CCorvaneApp app;
    EventsModel model(app);
    QTableView view;
    view.setModel(&model);
    // Odd i are User.Error and even i are User.Notice, so an Error-or-worse filter shows exactly
    // half.
    auto ev = [](int i) {
        return EventRecord{std::to_string(1700000000 + i), i % 2 ? "User.Error" : "User.Notice",
                           "h", "m" + std::to_string(i)};
    };
    constexpr int kEvents = 3000;
    for (int i = 0; i < kEvents; ++i) model.AddEvent(ev(i));
    model.FlushPending();
    // Only the errors show; six more events arrive while paused, three of them errors.
    EventQuery query;
    query.severityRule = SeverityRule::AtLeast;
    query.severity = SeverityClass::Error;
    ASSERT_TRUE(model.SetQuery(query).ok());
    model.FinishFiltering();
    ASSERT_EQ(model.rowCount(), kEvents / 2);
    model.SetPaused(true);
    // Of the six paused adds, i = 3000…3005, the odd ones (3001, 3003, 3005) are errors.
    for (int i = kEvents; i < kEvents + 6; ++i) model.AddEvent(ev(i));
    model.FlushPending();
    ASSERT_EQ(model.HeldCount(), 6);
    // Row 0 is selected and row 1 is made current without selecting it, to check that both survive
    // the removals below.
    view.selectionModel()->select(model.index(0, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.selectionModel()->setCurrentIndex(model.index(1, 0), QItemSelectionModel::NoUpdate);

    // A removal pass takes the 2,000 oldest (1,000 shown, 1,000 filtered out)
    // and one held event: one removal of one run, no reset.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    // i = 0…1999 are the oldest events, at the bottom of the newest-on-top list. Their 1000 errors
    // form one contiguous run of shown rows, hence a single rowsRemoved.
    for (int i = 0; i < 2000; ++i) model.DeleteEvent(ev(i));
    // ev(3001) is still held, so deleting it lowers HeldCount, not the list.
    model.DeleteEvent(ev(kEvents + 1));
    model.FlushPending();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removals.count(), 1);
    // 1500 − 1000 = 500 rows shown. The total is 3006 events minus the 2001 deleted, which is
    // 1005.
    EXPECT_EQ(model.rowCount(), 500);
    EXPECT_EQ(model.TotalCount(), kEvents + 6 - 2001);
    EXPECT_EQ(model.HeldCount(), 5);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(0, {}));
    EXPECT_EQ(view.currentIndex().row(), 1);

    // The page's own Delete of 300 rows in two runs: two removals, the rest kept.
    std::vector<int> rows;
    for (int r = 100; r < 250; ++r) rows.push_back(r);
    for (int r = 300; r < 450; ++r) rows.push_back(r);
    // Rows 100–249 and 300–449 are two runs of 150, and each run is one removal.
    model.RemoveRows(rows);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removals.count(), 3);
    EXPECT_EQ(model.rowCount(), 200);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(0, {}));
    // Shown row r holds m(2999 − 2r). With rows 100–249 gone, old row 250 is now row 100, so it
    // shows m(2999 − 500) = m2499.
    EXPECT_EQ(Cell(model, 100, EventsModel::MessageColumn),
              QString("m%1").arg(kEvents - 1 - 2 * 250));

    // Released, the held errors that are left show on top; the filter still holds.
    model.SetPaused(false);
    EXPECT_EQ(model.rowCount(), 202);
    EXPECT_EQ(Cell(model, 0, EventsModel::MessageColumn), QString("m%1").arg(kEvents + 5));
    EXPECT_EQ(Cell(model, 1, EventsModel::MessageColumn), QString("m%1").arg(kEvents + 3));
}

TEST(EventsModel, DateIsRenderedWithTheCurrentPattern) {
    EnsureApp();
    CCorvaneApp app;
    EventsModel model(app);
    model.AddEvent({"1700000000", "Security.Critical", "10.0.0.1", "a,b"});
    // A timestamp of −1 with an empty host is still stored. Added last, it is row 0, and its date
    // cell reads "Invalid DateTime".
    model.AddEvent({"-1", "Unknown", "", "negative time"});
    model.FlushPending();
    CCorvaneDoc doc;
    doc.dateTimeFormat = "%Y-%m-%d";
    // Replacing the settings is enough: the next data() call formats with the new pattern, with no
    // call on the model in between.
    app.settings.Replace(doc);
    EXPECT_EQ(Cell(model, 1, EventsModel::DateColumn).toStdString(),
              FormatDisplayDate(1700000000, "%Y-%m-%d"));
    EXPECT_EQ(Cell(model, 0, EventsModel::DateColumn), "Invalid DateTime");
    doc.dateTimeFormat = "%d.%m.%Y";
    app.settings.Replace(doc);
    EXPECT_EQ(Cell(model, 1, EventsModel::DateColumn).toStdString(),
              FormatDisplayDate(1700000000, "%d.%m.%Y"));
    EXPECT_EQ(Cell(model, 1, EventsModel::PriorityColumn), "Security.Critical");
    EXPECT_EQ(Cell(model, 1, EventsModel::HostColumn), "10.0.0.1");
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Message");
}

TEST(HomePage, CountsBannerAndStatusFollowTheCounters) {
    EnsureApp();
    CCorvaneApp app;
    CSyslogHomeDlg page(app);
    page.resize(700, 450);
    page.show();
    // With every counter at zero and the monitor running, the banner shows the all-clear wording.
    EXPECT_EQ(page.BannerText(), "No unwanted or harmful events detected.");
    EXPECT_EQ(page.findChild<QLabel*>("monitorValue")->text(), "Running");

    app.severityCounts[static_cast<int>(SeverityClass::Notice)] = 3;
    page.RefreshHomePage();
    // A Notice count alone puts the page at level 1 with the "potentially unwanted" wording.
    EXPECT_EQ(page.HomeLevel(), 1);
    EXPECT_EQ(page.BannerText(), "Review potentially unwanted events.");
    EXPECT_EQ(page.findChild<QLabel*>("countNotice")->text(), "3");

    // A negative count is shown as is, "-1", and still moves the banner to the harmful wording.
    app.severityCounts[static_cast<int>(SeverityClass::Emergency)] = -1;
    page.RefreshHomePage();
    EXPECT_EQ(page.findChild<QLabel*>("countEmergency")->text(), "-1");
    EXPECT_EQ(page.BannerText(), "Review harmful or potentially unwanted events.");

    // SetMonitorProblem puts the given text on the monitor line in place of "Running".
    page.SetMonitorProblem("Not running: cannot bind UDP port 514");
    EXPECT_EQ(page.findChild<QLabel*>("monitorValue")->text(),
              "Not running: cannot bind UDP port 514");
    EXPECT_EQ(page.findChild<QLabel*>("versionValue")->text(), "System program 4.7");
}

// Not receiving is never the all-clear: the reason wraps on the monitor line,
// the banner says so, and "Start receiving" starts the engine once the port
// is free again.
TEST(HomePage, EngineThatCouldNotBindOffersStartReceiving) {
    EnsureApp();
    corvane::testing::TempDir dir;
    const int port = corvane::testing::FreeUdpPort();
    const auto owned = corvane::testing::AppOn(dir.path(), port);
    CCorvaneApp& app = *owned;
    // Someone else holds the port.
    corvane::testing::PortHolder holder(SOCK_DGRAM, AF_INET6, port);
    ASSERT_TRUE(holder.held());

    EngineKeeper keeper(app);
    CSyslogHomeDlg page(app);
    // The engine start handler runs keeper.Ensure and passes its problem text to the page, empty
    // on success. The service handler is left empty.
    page.SetStartHandlers([&] { page.SetEngineProblem(QString::fromStdString(keeper.Ensure())); },
                          {});
    page.resize(560, 450);
    page.show();
    // The first Ensure is run directly, so the failure is on the page before the button is used.
    page.SetEngineProblem(QString::fromStdString(keeper.Ensure()));
    ASSERT_FALSE(keeper.Problem().empty());
    auto* monitor = page.findChild<QLabel*>("monitorValue");
    EXPECT_TRUE(monitor->text().startsWith("Not running: ")) << monitor->text().toStdString();
    EXPECT_GT(monitor->height(), 20) << "the reason wraps instead of being cut off";
    EXPECT_EQ(page.BannerText(), "Corvane is not receiving syslog messages.");
    auto* start = page.findChild<QPushButton*>("startReceivingButton");
    ASSERT_TRUE(start->isVisible());

    // Once the holder releases the port, the same handler succeeds: the page shows Running again,
    // hides the button and returns to the all-clear banner.
    holder.Release();
    start->click();
    EXPECT_EQ(monitor->text(), "Running");
    EXPECT_FALSE(start->isVisible());
    EXPECT_EQ(page.BannerText(), "No unwanted or harmful events detected.");
    EXPECT_TRUE(app.EngineRunning());
    // The engine started here is stopped, and CORVANE_SYSLOG_PORT is removed from the process
    // environment, so neither carries into later tests.
    app.StopEngineThread(2000);
    unsetenv("CORVANE_SYSLOG_PORT");
}

TEST(HomePage, StoppedServiceIsShownAndCanBeStarted) {
    EnsureApp();
    CCorvaneApp app;
    app.serviceInstalled = 1;
    platform::FakeServiceControl service;
    service.installed = true;
    // The watch keeps app.serviceRunning in step with the fake control, and the test waits for it
    // to report 0 before reading the page.
    ServiceWatch watch(app, service, 20);
    CSyslogHomeDlg page(app);
    // Starting the fake service is followed by Poke, so the watch reads the state again.
    page.SetStartHandlers({}, [&] {
        (void)service.StartService();
        watch.Poke();
    });
    page.resize(700, 450);
    page.show();
    ASSERT_TRUE(corvane::testing::WaitFor([&] { return app.serviceRunning.load() == 0; }));
    page.RefreshHomePage();
    EXPECT_EQ(page.findChild<QLabel*>("monitorValue")->text(),
              "Stopped: the system service is not running");
    EXPECT_EQ(page.BannerText(), "Corvane is not receiving syslog messages.");
    auto* start = page.findChild<QPushButton*>("startServiceButton");
    ASSERT_TRUE(start->isVisible());
    start->click();
    ASSERT_TRUE(corvane::testing::WaitFor([&] { return app.serviceRunning.load() == 1; }));
    page.RefreshHomePage();
    EXPECT_EQ(page.findChild<QLabel*>("monitorValue")->text(), "Running");
    EXPECT_FALSE(start->isVisible());
    // Exactly one start request reached the service.
    EXPECT_EQ(service.calls, std::vector<std::string>{"start"});
}

TEST(HomePage, ExcludeFilterThatDropsEverythingIsWarnedAbout) {
    EnsureApp();
    CCorvaneApp app;
    CSyslogHomeDlg page(app);
    page.resize(700, 450);
    page.show();
    auto* warning = page.findChild<QLabel*>("filterWarning");
    // With no exclude filter configured, the warning is hidden.
    EXPECT_FALSE(warning->isVisible());
    CCorvaneDoc doc;
    // The expected warning names both the filter and the field that makes it match every event.
    doc.excludeFilters["Drop cron"] = {"0.0.0.0", "0", "*", "*", "*CMD*"};
    app.settings.Replace(doc);
    page.RefreshHomePage();
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->text(),
              "Exclude filter \"Drop cron\" drops every event: its Facility is *.");
}

TEST(HomePage, CountsTheEventsExcludedToday) {
    EnsureApp();
    CCorvaneApp app;
    CSyslogHomeDlg page(app);
    page.resize(700, 450);
    page.show();
    auto* excluded = page.findChild<QLabel*>("excludedToday");
    EXPECT_FALSE(excluded->isVisible());  // no exclude filters, nothing excluded

    CCorvaneDoc doc;
    // A filter naming specific values turns the label on, reading "0" until a count arrives.
    doc.excludeFilters["Drop cron"] = {"0.0.0.0", "32", "Cron", "nothing", "nothing"};
    app.settings.Replace(doc);
    page.RefreshHomePage();
    EXPECT_TRUE(excluded->isVisible());
    EXPECT_EQ(excluded->text(), "0");

    // What the engine said through the monitor channel; yesterday's count is no count today.
    struct : IEventListTarget {
        // The target ignores adds and deletes. The excluded-count message changes the app, not any
        // list.
        void AddEvent(EventRecord) override {}
        void DeleteEvent(EventRecord) override {}
    } target;
    const std::time_t now = std::time(nullptr);
    // A count stamped with today's local day is shown as is.
    ASSERT_TRUE(ApplyMonitorMessage(FormatExcludedMessage({LocalDayText(now), 1234}), app, target));
    page.RefreshHomePage();
    EXPECT_EQ(excluded->text(), "1234");
    // After a count dated two days back, the label reads 0, and today's 1234 is no longer shown.
    ASSERT_TRUE(ApplyMonitorMessage(FormatExcludedMessage({LocalDayText(now - 86400 * 2), 9}), app,
                                    target));
    page.RefreshHomePage();
    EXPECT_EQ(excluded->text(), "0");
}
