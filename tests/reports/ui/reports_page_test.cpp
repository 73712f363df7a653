/*
 * Tests the Qt reports page CSyslogReportsDlg end to end. It covers the log filter box, the report
 * name box, the Display button, the tree of groups and children, sorting, deleting stored events,
 * HTML, PDF and CSV output, the wait dialog and stopping a load. Each test writes logs into a
 * private folder that also serves as XDG_RUNTIME_DIR for the report file. MakePage builds a shown
 * page with a fixed date pattern, a recorder for deleted events, no finish pause, and a prompt
 * hook. Widgets are found by object name. Showing the page again rereads the folder and resets the
 * choices.
 */
#include "reports/ui/reports_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>

#include "../report_test_util.h"
#include "reports/ui/report_combo_boxes.h"
#include "reports/ui/report_tree_model.h"
#include "reports/ui/report_wait_dialog.h"
#include "support/qt_app.h"

using namespace corvane;
using corvane::testing::Line;
using corvane::testing::LogFolder;

namespace {

using corvane::testing::EnsureApp;

// Gathers every batch of deleted events, so a count can span several deletions.
struct Recorder : IStoredEventsListener {
    std::vector<EventRecord> removed;
    void OnStoredEventsDeleted(const std::vector<EventRecord>& events) override {
        removed.insert(removed.end(), events.begin(), events.end());
    }
};

class ReportsPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The application must exist before any widget is built. UTC makes epoch second 60 show as
        // 1970-01-01 00:01:00.
        EnsureApp();
        setenv("TZ", "UTC", 1);
        tzset();
        // The report file goes to the user's private runtime folder.
        ::chmod(folder.path.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", folder.path.c_str(), 1);
    }
    // Unset so later tests do not inherit the folder.
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

    std::unique_ptr<CSyslogReportsDlg> MakePage() {
        // The log folder, a source for the date pattern, and the listener told of deleted events.
        ReportsPageContext context{folder.path.string(),
                                   [] { return std::string("%Y-%m-%d %H:%M:%S"); }, &recorder};
        auto page = std::make_unique<CSyslogReportsDlg>(context);
        page->SetFinishPause(0);
        // Replaces message boxes so no test blocks. Each text is recorded; a Question gets the
        // fixture's answer and anything else gets Ok.
        page->SetPrompt([this](QMessageBox::Icon icon, const QString& text) {
            prompts.push_back(text);
            return icon == QMessageBox::Question ? answer : QMessageBox::Ok;
        });
        page->resize(900, 600);
        page->show();
        return page;
    }
    CReportFilterBox* Filter(CSyslogReportsDlg& page) {
        return page.findChild<CReportFilterBox*>("reportFilterBox");
    }
    CPopupComboBox* Names(CSyslogReportsDlg& page) {
        return page.findChild<CPopupComboBox*>("reportNameBox");
    }
    void Display(CSyslogReportsDlg& page, ReportKind kind) {
        // The combo index is taken from the ReportKind value. The button is checked only after the
        // popup closes, because that is when its state is updated.
        Names(page)->setCurrentIndex(static_cast<int>(kind));
        Names(page)->hidePopup();
        ASSERT_TRUE(page.findChild<QPushButton*>("displayReportButton")->isEnabled());
        page.DisplayReport();
    }
    // The key a group row shows before its count.
    static QString Key(const QModelIndex& group) {
        const QString shown = group.data().toString();
        return shown.left(shown.lastIndexOf("  ("));
    }
    // Column 0 of every top-level row, with "+" or "-" for its box.
    std::vector<std::string> Groups(CSyslogReportsDlg& page) {
        std::vector<std::string> out;
        auto* model = page.Model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QModelIndex i = model->index(r, 0);
            // Image 2 marks an open group, shown as "-".
            out.push_back((model->ImageOf(i) == 2 ? "-" : "+") + Key(i).toStdString());
        }
        return out;
    }
    QModelIndex GroupIndex(CSyslogReportsDlg& page, const QString& key) {
        auto* model = page.Model();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (Key(model->index(r, 0)) == key) return model->index(r, 0);
        }
        ADD_FAILURE() << "no group " << key.toStdString();
        return {};
    }

    LogFolder folder;
    Recorder recorder;
    std::vector<QString> prompts;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

}  // namespace

TEST_F(ReportsPage, FilterBoxTextsFollowTheMarks) {
    {
        // Built without a pattern source or listener and never shown, the face reads "All
        // available logs".
        ReportsPageContext context{folder.path.string(), nullptr, nullptr};
        CSyslogReportsDlg hidden(context);
        EXPECT_EQ(Filter(hidden)->FaceText(), "All available logs");
    }
    auto empty = MakePage();
    // In an empty folder only the "All Logs" item is listed.
    EXPECT_EQ(Filter(*empty)->count(), 1);
    EXPECT_EQ(Filter(*empty)->FaceText(), "All Logs");

    folder.Write("2024-01-02.log", "");
    folder.Write("2024-01-01.log", "");
    folder.Write("2024-01-03.log", "");
    struct Step {
        int toggle;
        const char* face;
        bool allChecked;
    };
    // Item 0 is "All Logs" and items 1 to 3 are the logs in date order. Starting all checked, the
    // toggles go: 2 gives Multiple; 2 again gives All; 0 clears everything for an empty face; 1
    // names one log; 3 gives two logs, Multiple; 2 checks all three, so All and item 0 are checked
    // again.
    const std::vector<Step> three = {
        {2, "Multiple Logs", false},  {2, "All Logs", true},       {0, "", false},
        {1, "2024-01-01.log", false}, {3, "Multiple Logs", false}, {2, "All Logs", true},
    };
    auto page = MakePage();
    ASSERT_EQ(Filter(*page)->count(), 4);
    EXPECT_EQ(Filter(*page)->itemText(1), "2024-01-01.log") << "names in date order";
    for (const auto& step : three) {
        Filter(*page)->ToggleItem(step.toggle);
        EXPECT_EQ(Filter(*page)->FaceText().toStdString(), step.face)
            << "after toggling " << step.toggle;
        EXPECT_EQ(Filter(*page)->Filter().Checked(0), step.allChecked);
        EXPECT_EQ(Filter(*page)->model()->index(0, 0).data(Qt::CheckStateRole).toInt(),
                  step.allChecked ? Qt::Checked : Qt::Unchecked);
    }

    std::filesystem::remove(folder.path / "2024-01-03.log");
    // Hiding and showing rereads the folder. Two logs remain, so toggling item 1 leaves only
    // 2024-01-02.log checked and the face names it.
    page->hide();
    page->show();
    Filter(*page)->ToggleItem(1);
    EXPECT_EQ(Filter(*page)->FaceText(), "2024-01-02.log") << "one of two logs left names it";
}

TEST_F(ReportsPage, DisplayReportEnabling) {
    folder.Write("a.log", Line(1, "User.Debug", "h", "m"));
    auto page = MakePage();
    auto* display = page->findChild<QPushButton*>("displayReportButton");
    // The button starts disabled, and closing the name popup without a choice keeps it so.
    EXPECT_FALSE(display->isEnabled());
    Names(*page)->hidePopup();
    EXPECT_FALSE(display->isEnabled()) << "no report chosen";
    Names(*page)->setCurrentIndex(1);
    Names(*page)->hidePopup();
    EXPECT_TRUE(display->isEnabled());
    // Unchecking "All Logs" leaves no log checked.
    Filter(*page)->ToggleItem(0);
    Filter(*page)->hidePopup();
    EXPECT_FALSE(display->isEnabled()) << "no log checked";
    Filter(*page)->ToggleItem(1);
    Filter(*page)->hidePopup();
    EXPECT_TRUE(display->isEnabled());
    page->hide();
    page->show();
    EXPECT_FALSE(display->isEnabled()) << "showing the page starts over";
}

TEST_F(ReportsPage, GroupsOpenCloseAndStayOpenAcrossSorts) {
    folder.Write("a.log", Line(10, "User.Debug", "10.0.0.10", "x") +
                              Line(11, "User.Debug", "router", "y") +
                              Line(12, "Kernel.Alert", "10.0.0.2", "z") +
                              Line(13, "User.Debug", "10.0.0.10", "w"));
    auto page = MakePage();
    Display(*page, ReportKind::Host);
    // The expected list fixes the order after loading. Every group starts closed.
    EXPECT_EQ(Groups(*page), (std::vector<std::string>{"+10.0.0.2", "+router", "+10.0.0.10"}));
    EXPECT_EQ(page->Model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Message");

    QModelIndex g = GroupIndex(*page, "10.0.0.10");
    EXPECT_EQ(g.data().toString(), "10.0.0.10  (2)") << "each group shows its event count";
    // Opening a group expands it, adds its children and selects them.
    page->ToggleGroup(g);
    EXPECT_TRUE(page->Results()->isExpanded(g));
    EXPECT_EQ(page->Model()->rowCount(g), 2);
    // Child row 1 is the second event at second 13. Column 3 holds its message.
    EXPECT_EQ(page->Model()->index(1, 1, g).data().toString(), "1970-01-01 00:00:13");
    EXPECT_EQ(page->Model()->index(1, 3, g).data().toString(), "w");
    EXPECT_EQ(page->Results()->selectionModel()->selectedRows().size(), 2)
        << "new children are selected";

    // Sorting rebuilds the rows, so the group index is looked up again by key. Open groups stay
    // open through the sort.
    page->SortByKey();
    EXPECT_EQ(Groups(*page), (std::vector<std::string>{"+router", "-10.0.0.10", "+10.0.0.2"}))
        << "first sort is descending";
    g = GroupIndex(*page, "10.0.0.10");
    EXPECT_TRUE(page->Results()->isExpanded(g));
    EXPECT_EQ(page->Model()->rowCount(g), 2);
    page->SortByKey();
    EXPECT_EQ(Groups(*page), (std::vector<std::string>{"+10.0.0.2", "-10.0.0.10", "+router"}));

    page->ToggleGroup(GroupIndex(*page, "10.0.0.10"));
    // Toggling an open group closes it and collapses the view.
    EXPECT_EQ(Groups(*page), (std::vector<std::string>{"+10.0.0.2", "+10.0.0.10", "+router"}));
    EXPECT_FALSE(page->Results()->isExpanded(GroupIndex(*page, "10.0.0.10")));
}

TEST_F(ReportsPage, DeletingAHostGroupRemovesItsLinesInCoveredLogs) {
    folder.Write("2024-01-01.log", Line(1, "User.Debug", "router", "a") +
                                       Line(2, "Kernel.Alert", "pc", "b") +
                                       Line(3, "User.Debug", "ROUTER", "c"));
    folder.Write("2024-01-02.log", Line(4, "User.Debug", "router", "d"));
    auto page = MakePage();
    // Toggling item 2 unchecks the second log, so only 2024-01-01.log is covered.
    Filter(*page)->ToggleItem(2);  // the report covers the first log only
    Display(*page, ReportKind::Host);

    // With nothing selected the page only prompts and asks no question.
    page->DeleteResults();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "No results selected, please select results and try again.");

    page->Results()->selectionModel()->select(
        GroupIndex(*page, "router"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    answer = QMessageBox::No;
    page->DeleteResults();
    // Answering No leaves the file as it was, checked here by its size.
    EXPECT_EQ(folder.Read("2024-01-01.log").size(),
              (Line(1, "User.Debug", "router", "a") + Line(2, "Kernel.Alert", "pc", "b") +
               Line(3, "User.Debug", "ROUTER", "c"))
                  .size());
    answer = QMessageBox::Yes;
    page->DeleteResults();
    EXPECT_EQ(prompts.back().left(45), "Are you sure you want to delete selected resu");
    EXPECT_EQ(folder.Read("2024-01-01.log"), Line(2, "Kernel.Alert", "pc", "b"));
    EXPECT_EQ(folder.Read("2024-01-02.log"), Line(4, "User.Debug", "router", "d")) << "not covered";
    // Two events are reported, router and ROUTER, and only the pc group remains.
    EXPECT_EQ(recorder.removed.size(), 2u);
    EXPECT_EQ(Groups(*page), (std::vector<std::string>{"+pc"}));
}

TEST_F(ReportsPage, DeletingTheOnlyChildRemovesItsGroupAndStaysGone) {
    folder.Write("a.log", Line(1, "User.Debug", "h", "same") + Line(1, "User.Debug", "h", "same") +
                              Line(2, "Kernel.Alert", "solo", "only"));
    auto page = MakePage();
    Display(*page, ReportKind::Host);
    QModelIndex solo = GroupIndex(*page, "solo");
    // The one child is selected on opening, so deleting it removes the emptied group too.
    page->ToggleGroup(solo);  // selects its one child
    page->DeleteResults();
    EXPECT_EQ(Groups(*page), (std::vector<std::string>{"+h"}));
    EXPECT_EQ(folder.Read("a.log"),
              Line(1, "User.Debug", "h", "same") + Line(1, "User.Debug", "h", "same"));

    QModelIndex h = GroupIndex(*page, "h");
    page->ToggleGroup(h);
    // The selection is cleared, so only the first child of h is deleted.
    page->Results()->selectionModel()->clearSelection();
    page->Results()->selectionModel()->select(
        page->Model()->index(0, 0, h), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    page->DeleteResults();
    EXPECT_EQ(folder.Read("a.log"), Line(1, "User.Debug", "h", "same")) << "one of two equal lines";
    // Closing and opening again does not bring the deleted event back.
    h = GroupIndex(*page, "h");
    page->ToggleGroup(h);
    // Closing and reopening rebuilds the children from the data, and the deleted one stays gone.
    page->ToggleGroup(h);
    EXPECT_EQ(page->Model()->rowCount(h), 1);
    // The total covers both deletions.
    EXPECT_EQ(recorder.removed.size(), 2u);
}

TEST_F(ReportsPage, HtmlForEmptyListEscapedCellsAndGoldenReport) {
    auto page = MakePage();
    // With no report loaded the page still writes an empty report into the runtime folder.
    QString path = page->WriteHtml().value_or(QString());
    ASSERT_EQ(path.toStdString(), (folder.path / "CorvaneReport.htm").string());
    std::string empty = folder.Read("CorvaneReport.htm");
    EXPECT_NE(empty.find("Displayed items: 0</b>"), std::string::npos);
    EXPECT_NE(empty.find("</table>\r\n</body>\r\n"), std::string::npos);

    folder.Write("a.log", Line(60, "User.Debug", "10.0.0.1", "a<b & c"));
    page->hide();
    // Hiding and showing rereads the folder, so a.log is offered.
    page->show();
    Display(*page, ReportKind::Message);
    // Opening the only group makes its child a shown row, so two rows are counted. ResultsHtml
    // takes the date text, which keeps the golden text fixed.
    page->ToggleGroup(page->Model()->index(0, 0));
    const std::string td = "<td style=\"border:1px solid black\">";
    const std::string golden =
        "<style "
        "type=\"text/"
        "css\">body{font-size:70%;font-family:tahoma;}h1{font-size:120%;font-family:tahoma;}"
        "</style>\r\n<body><h1>Corvane - Message Correlation Report</h1>\r\n"
        "<div><b>Report date: "
        "NOW&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Displayed items: 2"
        "</b></div>\r\n<table cellspacing=\"0\" style=\"border:2px solid black;font:normal normal "
        "normal 8pt "
        "tahoma;\">\r\n<tr>" +
        td + "<b>Message</b></td>" + td + "<b>Date</b></td>" + td + "<b>Priority</b></td>" + td +
        "<b>Host</b></td></tr>\r\n<tr>" + td + "a&lt;b &amp; c</td>" + td + "&nbsp;</td>" + td +
        "&nbsp;</td>" + td + "&nbsp;</td></tr>\r\n<tr>" + td + "&nbsp;</td>" + td +
        "1970-01-01 00:01:00</td>" + td + "User.Debug</td>" + td +
        "10.0.0.1</td></tr>\r\n</table>\r\n</body>\r\n";
    EXPECT_EQ(page->ResultsHtml("NOW"), golden);

    const QString pdf = QString::fromStdString((folder.path / "report.pdf").string());
    ASSERT_TRUE(page->PrintToPdf(pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file must start with the PDF signature and hold a page object. The page object is
    // accepted in any of the three spacing forms tested.
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_TRUE(bytes.contains("/Type /Page\n") || bytes.contains("/Type /Page ") ||
                bytes.contains("/Type/Page"));
}

TEST_F(ReportsPage, ExportWritesTheShownRows) {
    folder.Write("a.log", Line(60, "User.Debug", "10.0.0.1", "disk full, 2 left") +
                              Line(61, "User.Debug", "pc", "x"));
    auto page = MakePage();
    Display(*page, ReportKind::Host);
    page->ToggleGroup(GroupIndex(*page, "10.0.0.1"));
    const std::string csv = (folder.path / "out.csv").string();
    // Only shown rows are exported: the closed pc group gives one line and the open group adds its
    // child. A field with a comma is quoted, and lines end in CRLF.
    ASSERT_TRUE(page->ExportTo(QString::fromStdString(csv)));
    EXPECT_EQ(folder.Read("out.csv"),
              "pc,,,\r\n10.0.0.1,,,\r\n,1970-01-01 00:01:00,User.Debug,\"disk full, 2 left\"\r\n");
}

TEST_F(ReportsPage, WaitDialogIgnoresEscapeUntilTheLoaderEnds) {
    CSyslogReportsWait wait;
    wait.show();
    // Escape and close() are both ignored while the loader runs.
    QTest::keyClick(&wait, Qt::Key_Escape);
    wait.close();
    EXPECT_TRUE(wait.isVisible());
    wait.SetProgress(42);
    EXPECT_EQ(wait.findChild<QLabel*>("reportsWaitText")->text(), "42% report loaded...");
    wait.Finish(0);
    EXPECT_EQ(wait.findChild<QLabel*>("reportsWaitText")->text(), "100% report loaded...");
    // Finish shows 100% and the dialog then hides as events are processed, allowed up to 20
    // rounds.
    for (int i = 0; i < 20 && wait.isVisible(); ++i) QApplication::processEvents();
    EXPECT_FALSE(wait.isVisible());
}

TEST_F(ReportsPage, PrintingWithoutAPrinterSaysSo) {
    // Skips where a default printer exists, since the no-printer prompt would never appear.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is set up here";
    auto page = MakePage();
    page->PrintResults();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(prompts[0].startsWith("No printer is set up")) << prompts[0].toStdString();
    // The report file is still written when no printer is found.
    EXPECT_NE(folder.Read("CorvaneReport.htm").find("Displayed items: 0"), std::string::npos);

    // A report file that cannot be written is reported, not dropped in silence.
    std::filesystem::remove(folder.path / "CorvaneReport.htm");
    // A folder at the file's path makes writing fail, and that failure must be prompted.
    std::filesystem::create_directory(folder.path / "CorvaneReport.htm");
    prompts.clear();
    page->PrintResults();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(prompts[0].startsWith("The report could not be printed: cannot write"))
        << prompts[0].toStdString();
}

TEST_F(ReportsPage, StopEndsTheLoadAndKeepsTheGroupsFound) {
    std::string lines;
    for (int i = 0; i < 50000; ++i)
        lines += Line(i, "User.Debug", "h" + std::to_string(i % 7), "m");
    folder.Write("a.log", lines);
    auto page = MakePage();
    bool stopped = false;
    QTimer clicker;
    // Display runs an event loop while the wait dialog is up, so this zero-delay timer fires
    // during the load. It clicks Stop once and checks that the dialog is modal.
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* stop = page->findChild<QPushButton*>("reportsWaitStop");
        if (!stop || stopped) return;
        EXPECT_TRUE(stop->window()->isModal());
        stop->click();
        stopped = true;
    });
    clicker.start(0);
    Display(*page, ReportKind::Host);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(page->findChild<QPushButton*>("reportsWaitStop"), nullptr) << "the dialog is gone";
    size_t events = 0;
    for (uint32_t g : page->Model()->Data().order())
        events += page->Model()->Data().group(g).members.size();
    EXPECT_LE(events, 50000u);
    // Each group read becomes one top-level row, however far the load got.
    EXPECT_EQ(static_cast<size_t>(page->Model()->rowCount()), page->Model()->Data().order().size());
}

TEST_F(ReportsPage, FilterListStaysOpenWhileMarksChange) {
    folder.Write("a.log", "");
    folder.Write("b.log", "");
    folder.Write("c.log", "");
    auto page = MakePage();
    auto* box = Filter(*page);
    box->showPopup();
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(list->isVisible());
    // The release of the click that opened the list, over "All Logs", changes no mark.
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {},
                        list->visualRect(box->model()->index(0, 0)).center());
    EXPECT_EQ(box->FaceText(), "All Logs");
    EXPECT_TRUE(list->isVisible());
    // A click on item 2 unchecks b.log and leaves the list open.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(box->model()->index(2, 0)).center());
    EXPECT_EQ(box->FaceText(), "Multiple Logs");
    EXPECT_TRUE(list->isVisible()) << "a click leaves the list open";
    list->setCurrentIndex(box->model()->index(2, 0));
    // Space toggles the current item. Checking b.log again gives "All Logs".
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(box->FaceText(), "All Logs");
    box->hidePopup();
}
