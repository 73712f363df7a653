// Figures for the Scan page over 1,000,000 stored events: a header click on
// Host and on Date (sort plus the view's reset), and Delete Events with
// 10,000 selected rows (log files read and rewritten, rows dropped).
#include <time.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <cstdio>
#include <filesystem>
#include <random>

#include "bench_events.h"
#include "host/app.h"
#include "host/startup_load.h"
#include "monitor/ui/events_model.h"
#include "monitor/ui/events_page.h"

using namespace corvane;

namespace {
// The machine may be shared, so the GUI thread's own CPU time is printed beside the wall time.
double ThreadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    constexpr size_t kEvents = 1000000;
    constexpr int kSelected = 10000;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));

    CCorvaneApp app;
    app.dataFolder = bench::MakeTempFolder("corvane-sort-bench");
    bench::GenerateEvents(app.dataFolder, kEvents, 30, now, 0.0, 0);
    EventsModel model(app);
    model.BeginBulkLoad();
    LoadStoredEvents(app, model.Rows(), now);
    model.EndBulkLoad();
    CSyslogScanDlg page(app, model, {});
    page.SetPrompt([](QMessageBox::Icon, const QString&) { return QMessageBox::Yes; });
    page.resize(900, 600);
    page.show();
    QApplication::processEvents();
    std::printf("rows loaded: %d\n", model.rowCount());

    for (int column :
         {EventsModel::HostColumn, EventsModel::DateColumn, EventsModel::MessageColumn}) {
        for (int click = 0; click < 2; ++click) {
            bench::Stopwatch sw;
            const double cpu = ThreadCpu();
            page.SortBy(column);
            QApplication::processEvents();
            std::printf("sort by %-8s %-10s %.3f s wall, %.3f s cpu\n",
                        model.headerData(column, Qt::Horizontal, Qt::DisplayRole)
                            .toString()
                            .toUtf8()
                            .constData(),
                        click == 0 ? "(first)" : "(reverse)", sw.Seconds(), ThreadCpu() - cpu);
        }
    }

    // 10,000 scattered rows, as a user's ctrl-click selection would be.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, model.rowCount() - 1);
    QItemSelection selection;
    for (int i = 0; i < kSelected; ++i) {
        const int r = pick(rng);
        selection.select(model.index(r, 0), model.index(r, EventsModel::ColumnCount - 1));
    }
    page.List()->selectionModel()->select(
        selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const int before = model.rowCount();
    bench::Stopwatch sw;
    const double cpu = ThreadCpu();
    page.DeleteEvents();
    QApplication::processEvents();
    std::printf("delete %d selected of %d: %.3f s wall, %.3f s cpu (rows left %d)\n",
                before - model.rowCount(), before, sw.Seconds(), ThreadCpu() - cpu,
                model.rowCount());

    std::filesystem::remove_all(app.dataFolder);
    return 0;
}
