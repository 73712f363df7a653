/*
 * Drives the Scan page through the shared scan Fixture. The Fixture writes events into a day log
 * file, loads them into the page's model and records every question the page asks, answering with
 * f.answer. The tests cover sorting by header clicks and deleting selected rows, from both the
 * list and the log file. They also cover the delete question, export compared byte for byte with
 * reference files, the details sheet's previous and next arrows, the navigation links, the test
 * syslog datagram and the width of the date column.
 */
#include "monitor/ui/events_page.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/ui/corvane_view.h"
#include "engine/log_line.h"
#include "host/app.h"
#include "monitor/ui/event_details.h"
#include "monitor/ui/events_model.h"
#include "scan_fixture.h"
#include "support/net.h"

using namespace corvane;
using namespace corvane::scantest;
namespace fs = std::filesystem;

TEST(EventsPage, HeaderClicksSortWithTheSharedDirection) {
    EnsureApp();
    Fixture f;
    f.Store("2023-11-14.log", {{"1700000300", "Kernel.Error", "10.0.0.10", "c"},
                               {"1700000100", "Kernel.Notice", "server", "a"},
                               {"1700000200", "Kernel.Debug", "10.0.0.2", "b"}});
    QHeaderView* header = f.page.List()->horizontalHeader();
    emit header->sectionClicked(EventsModel::HostColumn);  // first click: descending
    EXPECT_EQ(f.Cell(0, EventsModel::HostColumn), "server");
    EXPECT_EQ(f.Cell(1, EventsModel::HostColumn), "10.0.0.10");
    EXPECT_EQ(f.Cell(2, EventsModel::HostColumn), "10.0.0.2");
    emit header->sectionClicked(EventsModel::DateColumn);  // another column: ascending
    // By date ascending, "a" (…100) comes first and "c" (…300) last.
    EXPECT_EQ(f.Cell(0, EventsModel::MessageColumn), "a");
    EXPECT_EQ(f.Cell(2, EventsModel::MessageColumn), "c");
    EXPECT_EQ(header->sortIndicatorSection(), EventsModel::DateColumn);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
}

TEST(EventsPage, DeletingOneOfTwoIdenticalRowsRemovesOneLine) {
    EnsureApp();
    Fixture f;
    // The comma is part of the message field, and the line must still be found in the file.
    const EventRecord same{"1700000000", "Kernel.Error", "10.0.0.1", "same, with comma"};
    f.Store("2023-11-14.log", {same, {"1700000001", "Kernel.Warning", "10.0.0.1", "other"}, same});
    // Two rows are identical. Deleting one must leave the other in the list, in the counters and
    // in the file.
    f.Select({0});
    f.page.DeleteEvents();
    ASSERT_EQ(f.asked.size(), 1u);
    EXPECT_EQ(f.asked[0].toStdString(),
              "Are you sure you want to delete selected events? By clicking 'Yes' you will be "
              "permanently deleting "
              "selected events.");
    EXPECT_EQ(f.model.rowCount(), 2);
    EXPECT_EQ(f.Count(SeverityClass::Error), 1);
    EXPECT_EQ(f.Count(SeverityClass::Warning), 1);
    // The file began same, other, same and ends other, same: only one of the two identical lines
    // is removed.
    EXPECT_EQ(
        ReadFile(f.dir / "2023-11-14.log"),
        FormatLogLine({"1700000001", "Kernel.Warning", "10.0.0.1", "other"}) + FormatLogLine(same));
}

TEST(EventsPage, DeleteAsksFirstAndNeedsASelection) {
    EnsureApp();
    Fixture f;
    f.Store("2023-11-14.log", {{"1700000000", "Kernel.Error", "h", "m"}});
    // With nothing selected, DeleteEvents only shows the notice and deletes nothing.
    f.page.DeleteEvents();
    ASSERT_EQ(f.asked.size(), 1u);
    EXPECT_EQ(f.asked[0], "No events selected, please select events and try again.");
    f.Select({0});
    // No and Cancel both count as a refusal, leaving the row and the file unchanged.
    for (auto answer : {QMessageBox::No, QMessageBox::Cancel}) {
        f.answer = answer;
        f.page.DeleteEvents();
        EXPECT_EQ(f.model.rowCount(), 1);
    }
    EXPECT_EQ(ReadFile(f.dir / "2023-11-14.log"),
              FormatLogLine({"1700000000", "Kernel.Error", "h", "m"}));
}

// The real question box: the window's title, and No pressed by Enter.
TEST(EventsPage, DeleteQuestionDefaultsToNo) {
    EnsureApp();
    Fixture f;
    f.Store("2023-11-14.log", {{"1700000000", "Kernel.Error", "h", "m"}});
    f.Select({0});
    // With the prompt set to nullptr, the page opens a real QMessageBox instead of the fixture's
    // recorder.
    f.page.SetPrompt(nullptr);
    QString title;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // The timer is set before DeleteEvents because the question runs a modal loop. It fires inside
    // that loop and clicks the default button, which must be No.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        title = box->windowTitle();
        defaultButton = box->standardButton(box->defaultButton());
        box->defaultButton()->click();
    });
    f.page.DeleteEvents();
    EXPECT_EQ(title, "Nostrelle Corvane");
    EXPECT_EQ(defaultButton, QMessageBox::No);
    EXPECT_EQ(f.model.rowCount(), 1);
}

TEST(EventsPage, DayFirstDateFormatStillRemovesTheLines) {
    EnsureApp();
    Fixture f("%d/%m/%Y %H:%M:%S");
    // 2 March and 3 February read the other way round on a month-first locale.
    f.Store("2024-03-02.log", {{"1709337600", "Local7.Error", "10.0.0.5", "x"},
                               {"1706918400", "Local7.Notice", "10.0.0.6", "y"},
                               {"1709337601", "Local7.Notice", "10.0.0.7", "kept"}});
    // Under this pattern the day comes first, so 2 March shows as "02/03/2024".
    EXPECT_EQ(f.Cell(2, EventsModel::DateColumn), "02/03/2024 00:00:00");
    f.Select({1, 2});
    f.page.DeleteEvents();
    // Both selected lines leave the file, even though the shown dates 2 March and 3 February would
    // read as each other month-first.
    EXPECT_EQ(f.model.rowCount(), 1);
    EXPECT_EQ(f.Cell(0, EventsModel::MessageColumn), "kept");
    EXPECT_EQ(ReadFile(f.dir / "2024-03-02.log"),
              FormatLogLine({"1709337601", "Local7.Notice", "10.0.0.7", "kept"}));
    EXPECT_EQ(f.Count(SeverityClass::Error), 0);
    EXPECT_EQ(f.Count(SeverityClass::Notice), 1);
}

TEST(EventsPage, ExportWritesShownRowsInDisplayOrder) {
    EnsureApp();
    Fixture f;
    f.Store("2023-11-14.log", {{"1700000000", "Kernel.Error", "10.0.0.10", "disk full, again"},
                               {"1700000060", "Local7.Debug", "10.0.0.2", "say \"hi\""},
                               {"1700000120", "Mail.Notice", "mailhost", "plain"}});
    f.page.SortBy(EventsModel::HostColumn);  // descending: mailhost, 10.0.0.10, 10.0.0.2
    const fs::path data = CORVANE_TEST_DATA;
    // The extension picks the format, and each file must match its reference byte for byte.
    for (const char* name : {"events.csv", "events.txt"}) {
        ASSERT_TRUE(f.page.ExportTo(QString::fromStdString((f.dir / name).string())));
        EXPECT_EQ(ReadFile(f.dir / name), ReadFile(data / name)) << name;
    }
    // An extension other than .csv and .txt is still written, and it matches its own reference
    // file.
    ASSERT_TRUE(f.page.ExportTo(QString::fromStdString((f.dir / "events.dat").string())));
    EXPECT_EQ(ReadFile(f.dir / "events.dat"), ReadFile(data / "events.dat"));

    // The button's dialog: a typed name without extension gets the chosen type's.
    QTimer::singleShot(0, [&] {
        // The timer is set before the button click because the export dialog is modal. The code
        // inside picks the text filter and a bare name "typed", and the export must then land in
        // typed.txt.
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->objectName(), "exportEventsDialog");
        dialog->selectNameFilter("Text (Tab delimited) (*.txt)");
        emit dialog->filterSelected("Text (Tab delimited) (*.txt)");
        dialog->selectFile(QString::fromStdString((f.dir / "typed").string()));
        // QFileDialog::accept is protected, so it is called through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    f.page.findChild<QPushButton*>("exportEventsButton")->click();
    EXPECT_EQ(ReadFile(f.dir / "typed.txt"), ReadFile(data / "events.txt"));

    // Several selected rows: those alone; one selected row: the whole list.
    f.Select({0, 2});
    ASSERT_TRUE(f.page.ExportTo(QString::fromStdString((f.dir / "two.csv").string())));
    const std::string all = ReadFile(data / "events.csv");
    const size_t firstEnd = all.find("\r\n") + 2, lastStart = all.rfind("\r\n", all.size() - 3) + 2;
    EXPECT_EQ(ReadFile(f.dir / "two.csv"), all.substr(0, firstEnd) + all.substr(lastStart));
    // A single selected row is treated like no selection, so every row is exported.
    f.Select({1});
    ASSERT_TRUE(f.page.ExportTo(QString::fromStdString((f.dir / "one.csv").string())));
    EXPECT_EQ(ReadFile(f.dir / "one.csv"), all);

    Fixture empty;
    // An empty list still creates the file, with zero bytes.
    ASSERT_TRUE(empty.page.ExportTo(QString::fromStdString((empty.dir / "none.csv").string())));
    EXPECT_TRUE(fs::exists(empty.dir / "none.csv"));
    EXPECT_EQ(fs::file_size(empty.dir / "none.csv"), 0u);
}

TEST(EventsPage, DetailsArrowsFollowTheRow) {
    EnsureApp();
    Fixture f;
    f.Store("2023-11-14.log", {{"1700000000", "Kernel.Error", "h1", "m1"},
                               {"1700000001", "Kernel.Error", "h2", "m2"},
                               {"1700000002", "Kernel.Error", "h3", "m3"}});
    // The sheet opens on row 2. Newest is on top, so row 2 is h1, the oldest, and Next is disabled
    // at the last row.
    CSyslogScanEvent sheet(f.model, f.page.List(), 2);
    EXPECT_EQ(sheet.windowTitle(), "Event Properties");
    auto* prev = sheet.findChild<QToolButton*>("previousEvent");
    auto* next = sheet.findChild<QToolButton*>("nextEvent");
    auto* host = sheet.findChild<QLineEdit*>("eventHost");
    ASSERT_TRUE(prev && next && host);
    EXPECT_EQ(host->text(), "h1");
    EXPECT_TRUE(prev->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    prev->click();
    EXPECT_EQ(sheet.Row(), 1);
    EXPECT_EQ(host->text(), "h2");
    EXPECT_TRUE(prev->isEnabled() && next->isEnabled());
    // Moving the sheet also moves the list's selection to the row shown.
    EXPECT_TRUE(f.page.List()->selectionModel()->isRowSelected(1, {}));
    EXPECT_FALSE(f.page.List()->selectionModel()->isRowSelected(2, {}));
    prev->click();
    EXPECT_FALSE(prev->isEnabled());
    // A row the monitor puts on top shifts what the same index shows.
    f.model.AddEvent({"1700000003", "Kernel.Error", "h4", "m4"});
    f.model.FlushPending();
    // The sheet keeps a row index, not an event. After a new row arrives on top, ShowNext from row
    // 0 goes to row 1, which now holds h3.
    sheet.ShowNext();
    EXPECT_EQ(host->text(), "h3");

    Fixture single;
    single.Store("2023-11-14.log", {{"1700000000", "Kernel.Error", "only", "m"}});
    // With a single row, neither arrow is enabled.
    CSyslogScanEvent one(single.model, single.page.List(), 0);
    EXPECT_FALSE(one.findChild<QToolButton*>("previousEvent")->isEnabled());
    EXPECT_FALSE(one.findChild<QToolButton*>("nextEvent")->isEnabled());
}

TEST(EventsPage, LinksNavigateAndTestSyslogSendsTheDatagram) {
    EnsureApp();
    Fixture f;
    emit f.page.findChild<QLabel*>("actionsLink")->linkActivated("go");
    emit f.page.findChild<QLabel*>("optionsLink")->linkActivated("go");
    // Each link reports its command through the fixture, in the order they were activated.
    EXPECT_EQ(f.navigated, (std::vector<Command>{Command::Actions, Command::Options}));

    corvane::testing::UdpReceiver receiver;
    ASSERT_NE(receiver.port(), 0);
    ::setenv("CORVANE_SYSLOG_PORT", std::to_string(receiver.port()).c_str(), 1);
    // The port override set just above sends the test button's datagram to the local receiver.
    f.page.findChild<QPushButton*>("testSyslogButton")->click();
    const auto datagram = receiver.Receive();
    ASSERT_TRUE(datagram);
    EXPECT_EQ(*datagram, "<191>Nostrelle Corvane - Test message");
}

// A four-digit year with seconds and AM/PM fits its column.
TEST(EventsPage, DateColumnFitsItsText) {
    EnsureApp();
    Fixture f("%m/%d/%Y %I:%M:%S %p");
    f.Store("2023-11-14.log", {{"1700000000", "Kernel.Error", "h", "m"}});
    // The page is shown so the header has sized its sections before the width is read.
    f.page.show();
    const int width = f.page.List()->horizontalHeader()->sectionSize(EventsModel::DateColumn);
    const QString text = f.Cell(0, EventsModel::DateColumn);
    EXPECT_GE(width, f.page.List()->fontMetrics().horizontalAdvance(text) + 16 + 8)
        << text.toStdString();
}
