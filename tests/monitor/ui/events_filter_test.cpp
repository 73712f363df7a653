// Finding and watching on the Scan page: the filter bar, the live count,
// Pause, rows that keep still under the reader, keys and the row menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "monitor/ui/event_details.h"
#include "monitor/ui/filter_bar.h"
#include "scan_fixture.h"

using namespace corvane;
using namespace corvane::scantest;

namespace {

// Two hosts, three severities: 90 events, newest on top.
std::vector<EventRecord> Mixed() {
    static const char* const pri[] = {"Daemon.Error", "Kernel.Warning", "User.Debug"};
    std::vector<EventRecord> out;
    for (int i = 0; i < 90; ++i) {
        out.push_back({std::to_string(1700000000 + i), pri[i % 3],
                       i % 20 < 10 ? "10.0.0.7" : "10.0.0.10",
                       i % 10 == 0 ? "eth0: Link down" : "eth0: link up " + std::to_string(i)});
    }
    return out;
}

template <class W>
W* Find(QWidget& page, const char* name) {
    // findChild searches the page's whole widget tree by object name. A missing child marks the
    // test failed with the name in the message, and the null pointer is still returned to the
    // caller.
    W* w = page.findChild<W*>(name);
    EXPECT_TRUE(w) << name;
    return w;
}

// Lets the bar's coalescing timer fire and the model finish its pass.
void Settle(Fixture& f) {
    QApplication::processEvents();
    // FinishFiltering sits between two event-loop passes. The first lets the bar's pending work
    // reach the model, and the last runs anything that became pending during the pass, so rowCount
    // and the status label are current when read.
    f.model.FinishFiltering();
    QApplication::processEvents();
}

// The dialog a modal call opens, read and closed from inside its loop.
QString HostInNextDetails(std::function<void()> open) {
    QString host;
    // The timer is set before open() because open() blocks in the sheet's modal loop. A zero-delay
    // timer fires inside that loop, where activeModalWidget is the details sheet. If the modal
    // widget is not a CSyslogScanEvent, the lambda does nothing and the result stays empty.
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<CSyslogScanEvent*>(QApplication::activeModalWidget());
        if (!sheet) return;
        host = sheet->findChild<QLineEdit*>("eventHost")->text() + "|" +
               sheet->findChild<QPlainTextEdit*>("eventMessage")->toPlainText();
        // reject closes the sheet and ends its modal loop, so open() can return.
        sheet->reject();
    });
    open();
    return host;
}

}  // namespace

TEST(EventsFilter, TypedQuerySeverityAndHostNarrowTheListAndTheCount) {
    EnsureApp();
    Fixture f;
    f.Store("2023-11-14.log", Mixed());
    f.page.show();
    auto* status = Find<QLabel>(f.page, "filterStatus");
    // Before any filter both numbers are the 90 stored events.
    EXPECT_EQ(status->text().toStdString(), "Showing 90 of 90 events");

    // Matching ignores case: "LINK DOWN" finds the 9 "eth0: Link down" messages, i = 0, 10, …, 80.
    QTest::keyClicks(Find<QLineEdit>(f.page, "filterText"), "LINK DOWN");
    Settle(f);
    EXPECT_EQ(f.model.rowCount(), 9);
    EXPECT_EQ(status->text().toStdString(), "Showing 9 of 90 events");
    for (int r = 0; r < f.model.rowCount(); ++r)
        EXPECT_EQ(f.Cell(r, EventsModel::MessageColumn), "eth0: Link down");

    auto* severity = Find<QComboBox>(f.page, "filterSeverity");
    // Among i = 0, 10, …, 80 the severity follows i % 3. So 20, 50 and 80 are Debug, and the 6
    // Error and Warning rows remain.
    severity->setCurrentIndex(severity->findText("Warning or worse"));
    Settle(f);
    EXPECT_EQ(f.model.rowCount(), 6);  // the Debug ones went
    auto* host = Find<QComboBox>(f.page, "filterHost");
    host->showPopup();  // lists the senders of the moment
    EXPECT_GE(host->findText("10.0.0.10"), 0);
    host->hidePopup();
    host->setCurrentIndex(host->findText("10.0.0.10"));
    // setCurrentIndex does not emit activated in Qt, so the test emits it itself, as a pick in the
    // popup would.
    emit host->activated(host->currentIndex());
    Settle(f);
    EXPECT_EQ(status->text().toStdString(), "Showing 3 of 90 events");
    for (int r = 0; r < f.model.rowCount(); ++r)
        EXPECT_EQ(f.Cell(r, EventsModel::HostColumn), "10.0.0.10");

    // New events: those that match show on top, the others are only counted.
    f.model.AddEvent({"1700000500", "Daemon.Error", "10.0.0.10", "link down again"});
    f.model.AddEvent({"1700000501", "Daemon.Error", "10.0.0.7", "link down elsewhere"});
    // Rows and status are checked only after FlushPending applies what AddEvent queued.
    f.model.FlushPending();
    EXPECT_EQ(f.Cell(0, EventsModel::MessageColumn), "link down again");
    EXPECT_EQ(status->text().toStdString(), "Showing 4 of 92 events");

    // Delete Events and Export Events act on what is shown.
    f.Select({0});
    // Row 0 is the just-added "link down again". Deleting it lowers both numbers by one, from 4 of
    // 92 to 3 of 91.
    f.page.DeleteEvents();
    EXPECT_EQ(status->text().toStdString(), "Showing 3 of 91 events");
    ASSERT_TRUE(f.page.ExportTo(QString::fromStdString((f.dir / "shown.txt").string())));
    const std::string exported = ReadFile(f.dir / "shown.txt");
    // Three newlines means one line for each of the three rows still shown, with no header line.
    EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 3);

    Find<QPushButton>(f.page, "filterClear")->click();
    Settle(f);
    // Clear resets text, severity and host together, so all 91 remaining events show.
    EXPECT_EQ(status->text().toStdString(), "Showing 91 of 91 events");
    EXPECT_EQ(Find<QLineEdit>(f.page, "filterText")->text(), "");
}

TEST(EventsFilter, RegexKeysAndABadPatternKeepsTheRows) {
    EnsureApp();
    Fixture f;
    f.Store("2023-11-14.log", Mixed());
    f.page.show();
    auto* text = Find<QLineEdit>(f.page, "filterText");
    // The regex toggle is on before typing, so the text is read as a pattern.
    Find<QToolButton>(f.page, "filterRegex")->setChecked(true);
    // "$" ties the digit to the end. "eth0: link up 12" has "2" after the "1", so it does not
    // match; only i = 1 and i = 2 do.
    QTest::keyClicks(text, "up (1|2)$");
    Settle(f);
    EXPECT_EQ(f.model.rowCount(), 2);  // "link up 1" and "link up 2"
    // Appending "(" leaves an unclosed group, which is not a valid pattern.
    QTest::keyClicks(text, "(");
    Settle(f);
    EXPECT_EQ(f.model.rowCount(), 2);  // the last good filter stays
    // A bad pattern is reported in the box's tooltip, and the list keeps the last good result.
    EXPECT_TRUE(text->toolTip().startsWith("Invalid regular expression"))
        << text->toolTip().toStdString();
    // Escape clears the box; Ctrl+F comes back to it from the list.
    QTest::keyClick(text, Qt::Key_Escape);
    Settle(f);
    EXPECT_EQ(text->text(), "");
    // After Escape the empty text is a valid filter again: all 90 rows return and the error
    // tooltip is cleared.
    EXPECT_EQ(f.model.rowCount(), 90);
    EXPECT_TRUE(text->toolTip().isEmpty());
    f.page.List()->setFocus();
    // The key goes to the list, not the box, so this checks that the shortcut moves focus from the
    // list to the filter text.
    QTest::keyClick(f.page.List(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(text->hasFocus());
}

TEST(EventsFilter, PauseHoldsNewEventsBackButCountsThem) {
    EnsureApp();
    Fixture f;
    f.Store("2023-11-14.log", Mixed());
    f.page.show();
    auto* pause = Find<QPushButton>(f.page, "pauseButton");
    pause->click();
    EXPECT_TRUE(f.model.Paused());
    // The counter is read first so the check below is relative to whatever it already held.
    const int before = f.app.severityCounts[static_cast<int>(SeverityClass::Error)].load();
    // The event takes the monitor-message path a reader would use, not a direct AddEvent.
    ApplyMonitorMessage("Add:1700000900,Daemon.Error,10.0.0.7,while paused", f.app, f.model);
    f.model.FlushPending();
    // While paused the row is held back. The list stays at 90, but the severity counter, the total
    // in the status line and the hosts table already include it.
    EXPECT_EQ(f.model.rowCount(), 90);
    EXPECT_EQ(f.app.severityCounts[static_cast<int>(SeverityClass::Error)].load(), before + 1);
    EXPECT_EQ(Find<QLabel>(f.page, "filterStatus")->text().toStdString(),
              "Showing 90 of 91 events (paused, 1 new held back)");
    // The hosts table counts it already.
    EXPECT_EQ(f.model.Stats().Hosts().Find("10.0.0.7")->total, 51);
    // Resuming releases the held event into the list, on top.
    pause->click();
    EXPECT_EQ(f.model.rowCount(), 91);
    EXPECT_EQ(f.Cell(0, EventsModel::MessageColumn), "while paused");
}

TEST(EventsFilter, RowsArrivingDoNotMoveWhatTheReaderLooksAt) {
    EnsureApp();
    Fixture f;
    f.Store("2023-11-14.log", Mixed());
    f.page.resize(900, 600);
    f.page.show();
    QTableView* list = f.page.List();
    // The page is sized, shown and laid out before rowAt and visualRect are used, so they return
    // real rows and positions.
    QApplication::processEvents();

    // Scrolled down: the row at the top of the view stays there.
    list->verticalScrollBar()->setValue(20);
    // The message in the top visible row is captured before the inserts so it can be compared
    // afterwards.
    const QString topBefore = f.Cell(list->rowAt(0), EventsModel::MessageColumn);
    for (int i = 0; i < 5; ++i)
        f.model.AddEvent({"1700001000", "User.Notice", "h", "new " + std::to_string(i)});
    f.model.FlushPending();
    EXPECT_EQ(f.Cell(list->rowAt(0), EventsModel::MessageColumn), topBefore);
    // The newEventsAbove button signals rows added out of sight above, and it goes away once the
    // view is back at the top.
    EXPECT_TRUE(Find<QToolButton>(f.page, "newEventsAbove")->isVisible());
    list->scrollToTop();
    EXPECT_FALSE(Find<QToolButton>(f.page, "newEventsAbove")->isVisible());

    // At the top with nothing selected, the newest rows come into view.
    f.model.AddEvent({"1700001001", "User.Notice", "h", "newest"});
    f.model.FlushPending();
    // rowAt(0) being the newest event means the view followed the insert and did not keep its old
    // top row.
    EXPECT_EQ(f.Cell(list->rowAt(0), EventsModel::MessageColumn), "newest");

    // A double-click whose two clicks have rows arriving between them opens
    // the row that was clicked.
    const int row = 3;
    // The wanted text is captured before the burst, so it names the clicked event whatever row
    // index that event has afterwards.
    const QString wanted =
        f.Cell(row, EventsModel::HostColumn) + "|" + f.Cell(row, EventsModel::MessageColumn);
    const QPoint pos = list->visualRect(f.model.index(row, EventsModel::MessageColumn)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pos);
    // Seven rows are added above the clicked row between the first click and the double-click, at
    // the same screen position.
    for (int i = 0; i < 7; ++i) f.model.AddEvent({"1700001002", "User.Notice", "h", "burst"});
    f.model.FlushPending();
    // The double-click runs inside HostInNextDetails so the modal sheet it opens can be read and
    // closed.
    const QString shown =
        HostInNextDetails([&] { QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, pos); });
    EXPECT_EQ(shown, wanted);
}

TEST(EventsFilter, KeysCopyAndTheRowMenu) {
    EnsureApp();
    Fixture f;
    f.Store("2023-11-14.log", {{"1700000000", "Daemon.Error", "10.0.0.7", "tab\there"},
                               {"1700000060", "Kernel.Warning", "10.0.0.8", "second"}});
    f.page.show();
    QTableView* list = f.page.List();
    f.Select({0, 1});
    list->setCurrentIndex(f.model.index(0, 0));
    // Qt's setCurrentIndex replaces the selection with the current row in the usual selection
    // modes, so both rows are selected again afterwards.
    f.Select({0, 1});
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    // The copy is a header line followed by the selected rows in display order, newer event first.
    // The tab inside "tab\there" becomes a space, so each line keeps exactly four tab-separated
    // fields.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "Date\tPriority\tHost\tMessage\n"
              "2023-11-14 22:14:20\tKernel.Warning\t10.0.0.8\tsecond\n"
              "2023-11-14 22:13:20\tDaemon.Error\t10.0.0.7\ttab here\n");

    EXPECT_EQ(HostInNextDetails([&] { QTest::keyClick(list, Qt::Key_Return); }), "10.0.0.8|second");
    f.answer = QMessageBox::No;
    // With No as the answer, the only effect is the one recorded question.
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(f.asked.size(), 1u);
    EXPECT_TRUE(f.asked[0].startsWith("Are you sure you want to delete selected events?"));

    // RowMenu hands back a menu that the caller deletes. unique_ptr owns it, and reset below
    // deletes this menu before taking the next.
    std::unique_ptr<QMenu> menu(f.page.RowMenu(1));
    menu->findChild<QAction*>("copyMessageAction")->trigger();
    // Unlike Ctrl+C, the menu copies the message unchanged, tab included.
    EXPECT_EQ(QApplication::clipboard()->text(), "tab\there");
    menu->findChild<QAction*>("filterHostAction")->trigger();
    Settle(f);
    EXPECT_EQ(f.model.rowCount(), 1);
    EXPECT_EQ(f.Cell(0, EventsModel::HostColumn), "10.0.0.7");
    f.page.FilterBar()->Clear();
    Settle(f);
    menu.reset(f.page.RowMenu(0));
    // Row 0's "Kernel.Warning" becomes a query with facility Kernel and the Only severity rule,
    // which matches just the "second" event.
    menu->findChild<QAction*>("filterPriorityAction")->trigger();
    Settle(f);
    EXPECT_EQ(f.model.Query().facility, "Kernel");
    EXPECT_EQ(f.model.Query().severityRule, SeverityRule::Only);
    EXPECT_EQ(f.model.rowCount(), 1);
    EXPECT_EQ(f.Cell(0, EventsModel::MessageColumn), "second");
}
