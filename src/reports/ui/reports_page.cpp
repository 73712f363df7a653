/*
 * Builds the Reports page and drives a report from choice to output. Each non-spontaneous show
 * refills the report names and logs; Display Report runs LoadReport on a worker thread while the
 * modal wait dialog spins the event loop, then hands the result to ReportTreeModel. Group open
 * marks live in ReportData and follow the view's expand and collapse, so after every model Reset
 * ReopenGroups expands them again. Deletion rewrites the logs the shown report read; export and
 * print take the rows VisibleRows yields, and print goes through an HTML file rendered by
 * QTextDocument.
 */
#include "reports/ui/reports_page.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextDocument>
#include <QTreeView>
#include <QVBoxLayout>
#include <thread>

#include "common/ui/message_box.h"
#include "common/ui/pictures.h"
#include "common/ui/tones.h"
#include "export/list_export.h"
#include "platform/paths.h"
#include "reports/report_html.h"
#include "reports/report_sort.h"
#include "reports/ui/report_combo_boxes.h"
#include "reports/ui/report_event_dialog.h"
#include "reports/ui/report_tree_model.h"
#include "reports/ui/report_wait_dialog.h"

namespace corvane {
namespace {

// Every command button gets the same fixed 125x25 size.
QPushButton* MakeButton(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedSize(125, 25);
    return button;
}

}  // namespace

CSyslogReportsDlg::CSyslogReportsDlg(ReportsPageContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
    setObjectName("reportsPage");
    // A missing date format becomes one that gives an empty string, so DisplayReport can always
    // call it.
    if (!context_.dateFormat) context_.dateFormat = [] { return std::string(); };

    auto* picture = new QLabel(this);
    picture->setObjectName("reportsPicture");
    // The toolbar's white picture would vanish on the white page.
    picture->setPixmap(pictures::AppIcon().pixmap(32, 32));
    auto* title = new QLabel("Reports", this);
    title->setObjectName("reportsTitle");
    QFont titleFont("Arial");
    titleFont.setPixelSize(24);
    title->setFont(titleFont);
    auto* intro = new QLabel(
        "Select report name and optional filter and click 'Display Report' button.", this);
    intro->setObjectName("reportsIntro");

    nameBox_ = new CPopupComboBox(this);
    nameBox_->setObjectName("reportNameBox");
    nameBox_->setMinimumWidth(260);
    filterBox_ = new CReportFilterBox(this);
    filterBox_->setObjectName("reportFilterBox");
    filterBox_->setMinimumWidth(200);
    filterBox_->ShowPlaceholder("All available logs");
    display_ = MakeButton("Display Report", "displayReportButton", this);
    display_->setDefault(true);
    // Stays disabled until UpdateDisplayButton finds a report name and a filter.
    display_->setEnabled(false);

    auto* listLabel =
        new QLabel("Reports and correlations (double-click any result for details):", this);
    listLabel->setObjectName("resultsLabel");
    model_ = new ReportTreeModel(this);
    results_ = new QTreeView(this);
    results_->setObjectName("resultsList");
    results_->setModel(model_);
    // No root decoration or indentation: groups open and close only through the model's plus and
    // minus box in column 0, handled by the click handlers below.
    results_->setRootIsDecorated(false);
    results_->setIndentation(0);
    results_->setItemsExpandable(true);
    // Double-click is handled below instead: details for events, toggle for groups.
    results_->setExpandsOnDoubleClick(false);
    results_->setUniformRowHeights(true);
    results_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    results_->setIconSize(QSize(15, 15));
    // Clickable so sectionClicked reaches SortByKey; the model itself does no sorting.
    results_->header()->setSectionsClickable(true);
    results_->header()->setStretchLastSection(false);

    delete_ = MakeButton("Delete Results", "deleteResultsButton", this);
    export_ = MakeButton("Export Results", "exportResultsButton", this);
    print_ = MakeButton("Print Results", "printResultsButton", this);

    auto* head = new QGridLayout;
    head->addWidget(picture, 0, 0, 2, 1, Qt::AlignTop);
    head->addWidget(title, 0, 1);
    head->addWidget(intro, 1, 1);
    head->setColumnStretch(1, 1);
    auto* choices = new QGridLayout;
    auto* nameLabel = new QLabel("Report Name:", this);
    nameLabel->setObjectName("reportNameLabel");
    auto* filterLabel = new QLabel("Report Filter:", this);
    filterLabel->setObjectName("reportFilterLabel");
    choices->addWidget(nameLabel, 0, 0);
    choices->addWidget(nameBox_, 0, 1);
    choices->addWidget(filterLabel, 1, 0);
    choices->addWidget(filterBox_, 1, 1);
    choices->addWidget(display_, 1, 2);
    choices->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(delete_);
    buttons->addSpacing(5);
    buttons->addWidget(export_);
    buttons->addSpacing(5);
    buttons->addWidget(print_);
    buttons->addSpacing(15);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 15, 12);
    layout->addLayout(head);
    layout->addSpacing(8);
    layout->addLayout(choices);
    layout->addSpacing(8);
    layout->addWidget(listLabel);
    layout->addWidget(results_, 1);
    layout->addSpacing(18);
    layout->addLayout(buttons);

    // The Display button is re-evaluated whenever either drop-down closes or a name is activated.
    connect(nameBox_, &CPopupComboBox::popupClosed, this, &CSyslogReportsDlg::UpdateDisplayButton);
    connect(nameBox_, qOverload<int>(&QComboBox::activated), this,
            &CSyslogReportsDlg::UpdateDisplayButton);
    connect(filterBox_, &CPopupComboBox::popupClosed, this,
            &CSyslogReportsDlg::UpdateDisplayButton);
    connect(display_, &QPushButton::clicked, this, &CSyslogReportsDlg::DisplayReport);
    connect(delete_, &QPushButton::clicked, this, &CSyslogReportsDlg::DeleteResults);
    connect(export_, &QPushButton::clicked, this, &CSyslogReportsDlg::ExportResults);
    connect(print_, &QPushButton::clicked, this, &CSyslogReportsDlg::PrintResults);
    // Expansion is copied into the group's open mark, which drives the box image and lets
    // ReopenGroups restore it after a reset.
    connect(results_, &QTreeView::expanded, this,
            [this](const QModelIndex& i) { model_->SetOpen(i, true); });
    connect(results_, &QTreeView::collapsed, this,
            [this](const QModelIndex& i) { model_->SetOpen(i, false); });
    connect(results_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // Column 0 decides, since the double-click may land on any column; image 0 means an event
        // row.
        if (model_->ImageOf(index.siblingAtColumn(0)) == 0) {
            ShowDetails(index);
        } else {
            ToggleGroup(index);
        }
    });
    connect(results_, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        // A click on the plus or minus box opens or closes the group.
        int x =
            results_->viewport()->mapFromGlobal(QCursor::pos()).x() + results_->header()->offset();
        if (x >= 5 && x <= 19 && index.column() == 0 && model_->ImageOf(index) != 0)
            ToggleGroup(index);
    });
    connect(results_->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Only the key column sorts.
        if (section == 0) SortByKey();
    });
}

CSyslogReportsDlg::~CSyslogReportsDlg() {
    // Children outlive this body; a closing drop-down must not call back into a
    // page that is being torn down.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

QMessageBox::StandardButton CSyslogReportsDlg::Ask(QMessageBox::Icon icon, const QString& text) {
    // prompt_ lets tests supply the answer instead of a real box.
    return ShowPageMessage(this, prompt_, icon, text);
}

void CSyslogReportsDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A restore from the task bar is not a new visit of the page.
    if (!event->spontaneous()) RefreshChoices();
}

void CSyslogReportsDlg::RefreshChoices() {
    nameBox_->clear();
    for (const char* name : ReportNames) nameBox_->addItem(name);
    // No report preselected, so the user must pick one before Display enables.
    nameBox_->setCurrentIndex(-1);
    // The previous visit's results and covered logs are dropped together.
    model_->Clear();
    coveredLogs_.clear();
    display_->setEnabled(false);
    filterBox_->SetLogs(LogNames(context_.dataFolder));
}

void CSyslogReportsDlg::UpdateDisplayButton() {
    // All three must hold: a name text, a filter face text and a real selection.
    const bool ready = !nameBox_->currentText().isEmpty() && !filterBox_->FaceText().isEmpty() &&
                       nameBox_->currentIndex() >= 0;
    display_->setEnabled(ready);
    if (ready) display_->setFocus();
}

void CSyslogReportsDlg::SetColumnWidths() {
    // Nothing to size before the first report, when the model has no columns.
    if (model_->columnCount() < 4) return;
    const int message = MessageColumn(model_->Data().kind());
    const int scroll = results_->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < 4; ++c) {
        // The message column takes what remains after the scroll bar and 455 pixels (three
        // 150-pixel columns plus 5), at least 150; e.g. width 1000 and scroll bar 17 give 528.
        results_->setColumnWidth(
            c, c == message ? std::max(150, results_->width() - scroll - 455) : 150);
    }
}

void CSyslogReportsDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    SetColumnWidths();
}

void CSyslogReportsDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Shrunk by one pixel so the pen's right and bottom edges stay inside the widget.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.setPen(palette().color(QPalette::Mid));
    p.setBrush(tones::Page(palette()));
    p.drawRoundedRect(r, 5.5, 5.5);
    p.setPen(Qt::NoPen);
    p.setBrush(tones::Band(palette()));
    // A 50-pixel band along the bottom behind the buttons, inset one pixel to keep the border.
    p.drawRect(QRect(1, height() - 50, width() - 2, 49));
}

void CSyslogReportsDlg::DisplayReport() {
    const int kindIndex = nameBox_->currentIndex();
    // Index -1 means no report chosen.
    if (kindIndex < 0 || kindIndex >= kReportKindCount) return;
    ReportRequest request;
    request.kind = static_cast<ReportKind>(kindIndex);
    request.dataFolder = context_.dataFolder;
    request.selectedLogs = filterBox_->Filter().SelectedLogs();
    request.dateFormat = context_.dateFormat();

    // An empty report of the chosen kind goes in first, so the headers and widths show while
    // loading.
    model_->SetData(ReportData(request.kind, request.dateFormat));
    SetColumnWidths();
    // New results are unsorted, so the indicator is hidden and the sort direction restarts.
    sortAscending_ = true;
    results_->header()->setSortIndicatorShown(false);

    CSyslogReportsWait wait(this);
    // Shared with the loader thread; Stop sets it, and LoadReport is handed it.
    std::atomic<bool> stop{false};
    connect(&wait, &CSyslogReportsWait::stopClicked, this, [&stop] { stop = true; });
    ReportData result;
    // Copied so the thread reads no member of the page.
    const int pause = finishPauseMs_;
    // The loader reports through queued calls; the dialog outlives the thread.
    std::thread loader([&wait, &stop, &result, request, pause] {
        // Progress calls from the thread are queued to the dialog's thread; wait, stop and result
        // live on this stack until after join, so the captured references stay valid.
        result = LoadReport(request, stop, [&wait](int percent) {
            QMetaObject::invokeMethod(
                &wait, [&wait, percent] { wait.SetProgress(percent); }, Qt::QueuedConnection);
        });
        // Finish is queued once LoadReport returns, stopped or not, which is what ends exec().
        QMetaObject::invokeMethod(
            &wait, [&wait, pause] { wait.Finish(pause); }, Qt::QueuedConnection);
    });
    wait.exec();
    // After join the thread's write to result is complete and visible here.
    loader.join();

    // DeleteResults rewrites exactly these logs, so they are kept with the shown report.
    coveredLogs_ = request.selectedLogs;
    // Whatever LoadReport returned is shown, including after a stop.
    model_->SetData(std::move(result));
    SetColumnWidths();
}

void CSyslogReportsDlg::ToggleGroup(const QModelIndex& index) {
    // The box image exists only in column 0.
    QModelIndex group = index.siblingAtColumn(0);
    if (model_->ImageOf(group) == 0) return;
    auto* selection = results_->selectionModel();
    // The group row itself never stays selected.
    selection->select(group, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    if (model_->ImageOf(group) == 2) {
        // The collapsed signal then clears the open mark.
        results_->collapse(group);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The expanded signal sets the open mark; then all child rows, columns 0 to 3, are selected.
    results_->expand(group);
    const int children = model_->rowCount(group);
    if (children > 0) {
        QItemSelection added(model_->index(0, 0, group), model_->index(children - 1, 3, group));
        selection->select(added, QItemSelectionModel::Select);
    }
    QApplication::restoreOverrideCursor();
}

void CSyslogReportsDlg::ReopenGroups() {
    const auto& data = model_->Data();
    // A model reset forgets the view's expansion, so every group marked open is expanded again in
    // its new row.
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (data.group(data.order()[static_cast<size_t>(row)]).open)
            results_->expand(model_->index(row, 0));
    }
}

void CSyslogReportsDlg::SortByKey() {
    if (model_->columnCount() < 4) return;
    // sortAscending_ starts true, so the first click after a new report sorts descending.
    sortAscending_ = !sortAscending_;
    // The groups are reordered in the data, then Reset rebuilds the row table.
    SortGroups(model_->Data(), sortAscending_);
    model_->Reset();
    ReopenGroups();
    results_->header()->setSortIndicatorShown(true);
    results_->header()->setSortIndicator(0,
                                         sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CSyslogReportsDlg::ShowDetails(const QModelIndex& index) {
    ReportRow row = model_->RowOf(index);
    // Group rows have no details.
    if (row.isGroup()) return;
    const ReportData& data = model_->Data();
    EventRecord ev = data.Event(static_cast<uint32_t>(row.event));
    // The date uses the format the report was loaded with.
    QString date = QString::fromStdString(FieldText(ev, EventField::Date, data.dateFormat()));
    CSyslogReportsEvent details(date, ev, this);
    details.exec();
}

std::vector<std::vector<std::string>> CSyslogReportsDlg::ShownRows() const {
    std::vector<std::vector<std::string>> rows;
    // Each row that VisibleRows yields becomes one list of cell texts.
    for (const auto& row : VisibleRows(model_->Data())) {
        auto texts = RowTexts(model_->Data(), row);
        rows.emplace_back(texts.begin(), texts.end());
    }
    return rows;
}

void CSyslogReportsDlg::DeleteResults() {
    std::vector<ReportRow> rows;
    // One column-0 index per selected row, group or event.
    for (const QModelIndex& index : results_->selectionModel()->selectedRows(0))
        rows.push_back(model_->RowOf(index));
    if (rows.empty()) {
        Ask(QMessageBox::Information, "No results selected, please select results and try again.");
        return;
    }
    if (Ask(QMessageBox::Question,
            "Are you sure you want to delete selected results? By clicking 'Yes' you will be "
            "permanently "
            "deleting selected results.") != QMessageBox::Yes) {
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<std::string> files;
    // Full paths of the logs the shown report read.
    for (const auto& name : coveredLogs_)
        files.push_back(platform::JoinPath(context_.dataFolder, name));
    // SelectionForRows turns the rows into the events to delete; the result lists removed events
    // and files that failed.
    StoredEventDeletion result = DeleteStoredEvents(files, SelectionForRows(model_->Data(), rows));
    // The listener is optional and only hears about deletions that removed something.
    if (context_.deletions && !result.removed.empty())
        context_.deletions->OnStoredEventsDeleted(result.removed);
    // The rows leave the data, the row table is rebuilt and open groups are expanded again.
    DropRows(model_->Data(), rows);
    model_->Reset();
    ReopenGroups();
    QApplication::restoreOverrideCursor();
    // Failed files are reported after the wait cursor is restored.
    if (!result.failedFiles.empty()) {
        QString names;
        for (const auto& f : result.failedFiles) names += "\n" + QString::fromStdString(f);
        Ask(QMessageBox::Warning,
            "These log files could not be rewritten; their events were kept:" + names);
    }
}

void CSyslogReportsDlg::ExportResults() {
    QFileDialog dialog(this, "Export Results");
    dialog.setObjectName("exportResultsDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({"CSV (Comma delimited) (*.csv)", "Text (Tab delimited) (*.txt)"});
    dialog.setDefaultSuffix("csv");
    // The default suffix follows the chosen filter, so a name without an extension gets .txt or
    // .csv.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter.contains("*.txt") ? "txt" : "csv");
    });
    // Cancel or an empty choice does nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // ExportTo reports its own failure, so the result is not needed here.
    ExportTo(dialog.selectedFiles().first());
}

bool CSyslogReportsDlg::ExportTo(const QString& path) {
    // The shown rows, as ShownRows builds them.
    ListExportResult result = ExportListRows(path.toStdString(), ShownRows());
    if (result.status == ListExportStatus::Ok) return true;
    Ask(QMessageBox::Warning,
        QString("Could not write %1: %2").arg(path, QString::fromStdString(result.error)));
    return false;
}

std::string CSyslogReportsDlg::ResultsHtml(const std::string& reportDate) const {
    std::vector<std::string> headers;
    // One header per model column, in order; with no columns the list is empty.
    for (int c = 0; c < model_->columnCount(); ++c) {
        headers.push_back(
            model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString());
    }
    return ReportHtml(nameBox_->currentText().toStdString(), reportDate, headers, ShownRows());
}

Result<QString> CSyslogReportsDlg::WriteHtml() {
    // The report date in the system locale's short format.
    const std::string date = QLocale::system()
                                 .toString(QDateTime::currentDateTime(), QLocale::ShortFormat)
                                 .toStdString();
    const Result<std::string> path = ReportHtmlPath();
    // The path error is passed on unchanged.
    if (!path) return Fail(path.error());
    const Result<void> written = WriteReportHtml(*path, ResultsHtml(date));
    if (!written) return Fail("cannot write " + *path + ": " + written.error());
    return QString::fromStdString(*path);
}

bool CSyslogReportsDlg::RenderHtml(const QString& htmlPath, QPrinter& printer) {
    QFile file(htmlPath);
    // An unreadable file counts as a failed print.
    if (!file.open(QIODevice::ReadOnly)) return false;
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    document.print(&printer);
    // Success means only that the printer did not enter its error state.
    return printer.printerState() != QPrinter::Error;
}

void CSyslogReportsDlg::PrintResults() {
    const Result<QString> written = WriteHtml();
    if (!written) {
        Ask(QMessageBox::Warning,
            "The report could not be printed: " + QString::fromStdString(written.error()) + ".");
        return;
    }
    const QString& path = *written;
    // With no default printer the saved HTML file is named to the user instead.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        Ask(QMessageBox::Information,
            "No printer is set up on this computer. The report was saved as " + path + ".");
        return;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    // The name the print job carries.
    printer.setDocName("CorvaneReport.htm");
    if (!RenderHtml(path, printer)) {
        Ask(QMessageBox::Warning, "The report could not be printed on " + info.printerName() + ".");
    }
}

bool CSyslogReportsDlg::PrintToPdf(const QString& pdfPath) {
    // The HTML is written as for printing; any failure gives false without a message.
    const Result<QString> path = WriteHtml();
    if (!path) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath);
    return RenderHtml(*path, printer);
}

}  // namespace corvane
