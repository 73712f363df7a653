// The Hosts and Statistics tabs of the Scan page, the home page's curve and
// the window layout kept per user.
#include <gtest/gtest.h>

#include <QBarSet>
#include <QChartView>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QSettings>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "mainwnd/window_memory.h"
#include "monitor/ui/hosts_view.h"
#include "monitor/ui/sparkline.h"
#include "monitor/ui/stats_view.h"
#include "scan_fixture.h"

using namespace corvane;
using namespace corvane::scantest;

namespace {

// Events at fixed distances before `now`: 3 from 10.0.0.2 in the last minute,
// 2 from "router" 90 minutes ago, 1 from 10.0.0.10 two days ago.
void StoreAround(Fixture& f, int64_t now) {
    // Builds a record whose time is now minus ago, as a decimal string of Unix seconds, followed
    // by priority, host and message.
    auto at = [&](int64_t ago, const char* pri, const char* host, const char* msg) {
        return EventRecord{std::to_string(now - ago), pri, host, msg};
    };
    f.Store("2023-11-14.log",
            {at(2 * 86400, "Kernel.Warning", "10.0.0.10", "old"),
             at(5400, "Daemon.Error", "router", "link down"),
             at(5400, "Daemon.Error", "router", "link down"),
             at(10, "User.Notice", "10.0.0.2", "login"), at(5, "User.Notice", "10.0.0.2", "login"),
             at(1, "Security.Critical", "10.0.0.2", "su failed")});
}

}  // namespace

TEST(ScanTabs, HostsListSendersAndADoubleClickFiltersTheEvents) {
    EnsureApp();
    Fixture f;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    StoreAround(f, now);
    f.page.show();
    QTabWidget* tabs = f.page.Tabs();
    ASSERT_EQ(tabs->objectName(), "scanTabs");
    // Tab 1 is Hosts.
    tabs->setCurrentIndex(1);
    auto* list = f.page.findChild<QTableView*>("hostsList");
    ASSERT_TRUE(list);
    HostsModel& hosts = f.page.Hosts()->Model();
    ASSERT_EQ(hosts.rowCount(), 3);
    // Addresses by number, then names.
    EXPECT_EQ(hosts.HostAt(0), "10.0.0.2");
    EXPECT_EQ(hosts.HostAt(1), "10.0.0.10");
    EXPECT_EQ(hosts.HostAt(2), "router");
    auto cell = [&](int r, HostColumn c) {
        return hosts.data(hosts.index(r, static_cast<int>(c)), Qt::DisplayRole).toString();
    };
    EXPECT_EQ(cell(0, HostColumn::Total), "3");
    EXPECT_EQ(hosts
                  .data(hosts.index(0, static_cast<int>(HostColumn::FirstClass) +
                                           static_cast<int>(SeverityClass::Critical)),
                        Qt::DisplayRole)
                  .toInt(),
              1);
    // 5400 seconds shows as "1 h 30 min", and 2 × 86400 seconds as "2 d 0 h".
    EXPECT_EQ(cell(2, HostColumn::SilentFor), "1 h 30 min");
    EXPECT_EQ(cell(1, HostColumn::SilentFor), "2 d 0 h");
    // Sorting by a header: the longest silence first.
    list->sortByColumn(static_cast<int>(HostColumn::SilentFor), Qt::DescendingOrder);
    EXPECT_EQ(hosts.HostAt(0), "10.0.0.10");

    // Sorting moved the rows, so router's row is found by name.
    int routerRow = -1;
    for (int r = 0; r < hosts.rowCount(); ++r)
        if (hosts.HostAt(r) == "router") routerRow = r;
    ASSERT_GE(routerRow, 0);
    // The double click is emitted directly. The page returns to tab 0 with the events filtered to
    // router, and FinishFiltering completes the filter, leaving its two events.
    emit list->doubleClicked(hosts.index(routerRow, 0));
    QApplication::processEvents();
    f.model.FinishFiltering();
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(f.model.rowCount(), 2);
    EXPECT_EQ(f.Cell(0, EventsModel::HostColumn), "router");
}

TEST(ScanTabs, StatisticsStackBySeverityListTheTopTenAndSaveAChart) {
    EnsureApp();
    Fixture f;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    StoreAround(f, now);
    f.page.show();
    f.page.Tabs()->setCurrentIndex(2);
    CStatsView* stats = f.page.Statistics();
    // Passing the same now used by StoreAround keeps the buckets aligned with the stored times.
    stats->Refresh(now);
    auto* minutes =
        qobject_cast<QStackedBarSeries*>(stats->MinuteChart()->chart()->series().first());
    ASSERT_TRUE(minutes);
    // Adds every bar of one severity's set; the sets are indexed by SeverityClass value.
    auto sum = [&](QStackedBarSeries* s, SeverityClass c) {
        qreal total = 0;
        QBarSet* set = s->barSets()[static_cast<int>(c)];
        for (int i = 0; i < set->count(); ++i) total += set->at(i);
        return total;
    };
    EXPECT_EQ(sum(minutes, SeverityClass::Notice), 2);
    EXPECT_EQ(sum(minutes, SeverityClass::Critical), 1);
    EXPECT_EQ(sum(minutes, SeverityClass::Error), 0);  // 90 minutes ago
    // The hour chart counts the Warning stored 2 × 86400 seconds back, so it reaches back at least
    // two days.
    auto* hours = qobject_cast<QStackedBarSeries*>(stats->HourChart()->chart()->series().first());
    EXPECT_EQ(sum(hours, SeverityClass::Error), 2);
    EXPECT_EQ(sum(hours, SeverityClass::Warning), 1);

    // Over the last day "old" drops out, leaving login ×2, link down ×2 and su failed ×1. login (5
    // s ago) was seen later than link down (5400 s ago), so it wins the tie; column 0 is the count
    // and column 1 the text.
    stats->RecountTopLists(now);  // last day
    stats->FinishTopLists();
    auto* messages = stats->findChild<QTableWidget*>("topMessages");
    ASSERT_EQ(messages->rowCount(), 3);  // "old" is two days back
    // Ties go to the message seen last.
    EXPECT_EQ(messages->item(0, 1)->text(), "login");
    EXPECT_EQ(messages->item(1, 1)->text(), "link down");
    EXPECT_EQ(messages->item(1, 0)->text(), "2");
    EXPECT_EQ(messages->item(2, 1)->text(), "su failed");

    // A new event shows at the next refresh.
    f.model.AddEvent({std::to_string(now), "Daemon.Error", "10.0.0.2", "disk"});
    f.model.FlushPending();
    stats->Refresh(now);
    EXPECT_EQ(sum(minutes, SeverityClass::Error), 1);

    // Loading the saved file back as an image, wider than 100 pixels, shows a real picture was
    // written.
    const std::string png = (f.dir / "minutes.png").string();
    ASSERT_TRUE(stats->SaveChart(stats->MinuteChart(), QString::fromStdString(png)));
    const QImage picture(QString::fromStdString(png));
    EXPECT_GT(picture.width(), 100);
}

TEST(ScanTabs, HomeCurveCountsTheLastHour) {
    EnsureApp();
    Fixture f;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    StoreAround(f, now);
    CSparkline line(f.model.Stats());
    line.Refresh(now);
    EXPECT_EQ(line.Total(), 3);
    ASSERT_EQ(line.Minutes().size(), 60u);
    EXPECT_EQ(line.Minutes().back() + line.Minutes()[58], 3);
}

TEST(ScanTabs, LayoutIsKeptPerUserAcrossStarts) {
    EnsureApp();
    Fixture f;
    // The layout file lies in f's folder, but the layout is saved from a separate Fixture.
    const std::string file = (f.dir / "Corvane.conf").string();
    {
        // This fixture has its own folder and is destroyed at the end of the block, so anything
        // f's page shows afterwards can only come from the file.
        Fixture first;
        first.page.resize(900, 600);
        first.page.List()->horizontalHeader()->resizeSection(EventsModel::HostColumn, 222);
        first.page.Tabs()->setCurrentIndex(1);
        first.page.findChild<QTableView*>("hostsList")
            ->sortByColumn(static_cast<int>(HostColumn::Total), Qt::DescendingOrder);
        QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
        SaveWindowLayout(first.page, settings);
    }
    QSettings settings(QString::fromStdString(file), QSettings::IniFormat);
    RestoreWindowLayout(f.page, settings);
    EXPECT_EQ(f.page.List()->horizontalHeader()->sectionSize(EventsModel::HostColumn), 222);
    EXPECT_EQ(f.page.Tabs()->currentIndex(), 1);
    QHeaderView* hostsHeader = f.page.findChild<QTableView*>("hostsList")->horizontalHeader();
    EXPECT_EQ(hostsHeader->sortIndicatorSection(), static_cast<int>(HostColumn::Total));
    EXPECT_EQ(hostsHeader->sortIndicatorOrder(), Qt::DescendingOrder);
    // The events list's own sort is not kept.
    EXPECT_FALSE(f.page.List()->horizontalHeader()->isSortIndicatorShown());
}
