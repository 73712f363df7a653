/*
 * Builds a main window over a log folder holding two events, opens its Reports page, deletes the
 * router result and checks what the deletion changes outside the page. The page's finishing pause
 * and confirmation prompt are replaced, so DeleteResults runs to its end without waiting and
 * without a modal box. The counters and event rows are filled by hand to match the folder, because
 * the check is that each one drops by exactly the deleted event.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QTreeView>

#include "../reports/report_test_util.h"
#include "host/app.h"
#include "mainwnd/main_frame.h"
#include "monitor/ui/events_model.h"
#include "reports/ui/report_tree_model.h"
#include "reports/ui/reports_page.h"
#include "support/qt_app.h"

using namespace corvane;
using corvane::testing::Line;
using corvane::testing::LogFolder;

namespace {

using corvane::testing::EnsureApp;

}  // namespace

// The window's Reports slot holds the reports page, and a deletion there
// lowers the counters and drops the events from the events list.
TEST(ReportsSlot, DeletedResultsLeaveCountersAndEventsList) {
    EnsureApp();
    LogFolder folder;
    // The variable is set only while the app is built; the file check at the end shows that the
    // app took the folder in then.
    setenv("CORVANE_DATA_DIR", folder.path.c_str(), 1);
    folder.Write("2024-01-01.log",
                 Line(1, "Kernel.Alert", "router", "a") + Line(2, "User.Debug", "pc", "b"));
    CCorvaneApp app;
    unsetenv("CORVANE_DATA_DIR");
    EventsModel events(app);
    events.BeginBulkLoad();
    events.Rows().PushTop("1", "Kernel.Alert", "router", "a");
    events.Rows().PushTop("2", "User.Debug", "pc", "b");
    events.EndBulkLoad();
    // One Alert and one Debug, matching the two rows pushed above.
    app.severityCounts[static_cast<int>(SeverityClass::Alert)] = 1;
    app.severityCounts[static_cast<int>(SeverityClass::Debug)] = 1;

    CMainFrame frame(app, events, false);
    frame.show();
    frame.Navigate(Command::Reports);
    auto* page = qobject_cast<CSyslogReportsDlg*>(frame.View()->Page(PageId::Reports));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    page->SetFinishPause(0);
    page->SetPrompt([](QMessageBox::Icon, const QString&) { return QMessageBox::Yes; });
    page->findChild<QComboBox*>("reportNameBox")->setCurrentIndex(0);
    page->DisplayReport();
    ASSERT_EQ(page->Model()->rowCount(), 2);
    QModelIndex router = page->Model()->index(1, 0);
    // Row 1 is the router result with its one event; the two spaces and the count in parentheses
    // are part of the shown text.
    ASSERT_EQ(router.data().toString(), "router  (1)");
    page->Results()->selectionModel()->select(
        router, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    page->DeleteResults();

    // Only the router line goes from the file. The Alert count drops from 1 to 0 while Debug stays
    // at 1, and the events list keeps just the pc row.
    EXPECT_EQ(folder.Read("2024-01-01.log"), Line(2, "User.Debug", "pc", "b"));
    EXPECT_EQ(app.severityCounts[static_cast<int>(SeverityClass::Alert)].load(), 0);
    EXPECT_EQ(app.severityCounts[static_cast<int>(SeverityClass::Debug)].load(), 1);
    ASSERT_EQ(events.rowCount(), 1);
    EXPECT_EQ(events.RecordAt(0).host, "pc");
}
