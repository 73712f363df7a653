/*
 * Builds the Scan page: a header with two navigation links, a tabbed area holding the events table
 * with its filter bar plus the hosts and statistics views, and a painted bottom band of buttons,
 * all wired to one shared EventsModel. Model signals drive the page: before rows go in at the top
 * or leave above the viewport, the page records the scroll value, and afterwards it restores the
 * reader's position and counts rows that arrived above in a jump button. Sorting and export flush
 * the model's queued monitor changes first. Deletion turns selected row indexes into records
 * before touching storage. Key presses on the list are caught by an event filter, and menus and
 * detail dialogs are built per row on demand.
 */
#include "monitor/ui/events_page.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/ui/corvane_view.h"
#include "common/ui/message_box.h"
#include "common/ui/pictures.h"
#include "common/ui/tones.h"
#include "config/date_format.h"
#include "export/list_export.h"
#include "export/ui/list_export_dialog.h"
#include "host/app.h"
#include "monitor/list_deletion.h"
#include "monitor/row_text.h"
#include "monitor/test_syslog.h"
#include "monitor/ui/event_details.h"
#include "monitor/ui/events_model.h"
#include "monitor/ui/filter_bar.h"
#include "monitor/ui/hosts_view.h"
#include "monitor/ui/stats_view.h"
#include "platform/paths.h"

namespace corvane {

namespace {

// Height of the bottom button band; the band widget is fixed to it and paintEvent fills the same
// strip at the bottom of the page, so the two must agree.
constexpr int kBandHeight = 50;

// The optional object name lets styles and tests find the label; the tone is applied in every
// case.
QLabel* Text(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name) label->setObjectName(name);
    tones::Apply(label, tones::Tone::Text);
    return label;
}

// "To ..., go to <link>." with the link drawn navy, Arial, underlined.
QLabel* LinkLine(const QString& lead, const QString& link, const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    // Both the lead text and the link caption are HTML-escaped because the label is rich text; the
    // href is never opened as an address, and callers react to linkActivated instead.
    label->setText(lead.toHtmlEscaped() +
                   QString("<a href=\"go\" style=\"font-family:Arial; font-size:14px; "
                           "text-decoration:underline;\">%1</a>.")
                       .arg(link.toHtmlEscaped()));
    tones::Apply(label, tones::Tone::Link);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    return label;
}

// A fixed 125 by 25 size gives every band button the same footprint whatever its caption.
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFixedSize(125, 25);
    return b;
}

}  // namespace

// Widgets are created and wired to the model first, then laid out; UpdateStatus near the end fills
// the status label and syncs the Pause button before the page is first shown.
CSyslogScanDlg::CSyslogScanDlg(CCorvaneApp& app, EventsModel& events, Navigator navigate,
                               QWidget* parent)
    : QWidget(parent), app_(app), events_(events), navigate_(std::move(navigate)) {
    setObjectName("scanPage");

    auto* picture = new QLabel(this);
    picture->setObjectName("scanPicture");
    picture->setPixmap(pictures::AppIcon().pixmap(32, 32));
    picture->setFixedSize(32, 32);
    auto* title = Text("Scan", this, "scanTitle");
    QFont titleFont("Arial");
    titleFont.setPixelSize(24);
    title->setFont(titleFont);
    tones::Apply(title, tones::Tone::Title);

    auto* actionsLink = LinkLine("To review or set actions on syslog events, go to ",
                                 "Syslog actions", "actionsLink", this);
    auto* optionsLink = LinkLine("To enable or disable automatic scanning options, go to ",
                                 "Syslog options", "optionsLink", this);
    // navigate_ may be empty, in which case link clicks do nothing.
    connect(actionsLink, &QLabel::linkActivated, this, [this] {
        if (navigate_) navigate_(Command::Actions);
    });
    connect(optionsLink, &QLabel::linkActivated, this, [this] {
        if (navigate_) navigate_(Command::Options);
    });

    // Host names reach the filter bar through a callback, so it reads the model's current
    // statistics each time rather than a list copied at construction.
    filterBar_ = new EventFilterBar([this] { return events_.Stats().Hosts().Names(); }, this);
    connect(filterBar_, &EventFilterBar::queryChanged, this, &CSyslogScanDlg::ApplyFilter);

    status_ = Text("", this, "filterStatus");
    // Hidden until rows arrive above a reader who has moved away from the top; ShowNewAbove sets
    // its visibility and text.
    newAbove_ = new QToolButton(this);
    newAbove_->setObjectName("newEventsAbove");
    newAbove_->setAutoRaise(true);
    newAbove_->setToolTip("Scroll to the newest event");
    newAbove_->hide();
    pause_ = new QPushButton("Pause", this);
    pause_->setObjectName("pauseButton");
    // Checkable so toggled carries the new state; UpdateStatus resyncs the check mark when the
    // model's pause state changes without the button being clicked.
    pause_->setCheckable(true);
    pause_->setToolTip("Hold new events back from the list; they are still stored and counted");
    connect(pause_, &QPushButton::toggled, this, &CSyslogScanDlg::SetPaused);

    list_ = new QTableView(this);
    list_->setObjectName("eventsList");
    list_->setModel(&events_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setShowGrid(false);
    list_->setAlternatingRowColors(true);
    list_->setWordWrap(false);
    list_->setIconSize(QSize(16, 16));
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    // Fixed row heights keep a list of a million rows as quick as a short one.
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(20);
    QHeaderView* header = list_->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    // Every column starts 150 pixels wide; FitDateColumn widens Date when the page shows, and the
    // last column stretches to fill.
    for (int c = 0; c < EventsModel::ColumnCount; ++c) header->resizeSection(c, 150);
    header->setStretchLastSection(true);
    // Header clicks go to SortBy, which reorders the model's own rows rather than a proxy.
    connect(header, &QHeaderView::sectionClicked, this, &CSyslogScanDlg::SortBy);
    connect(list_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) ShowDetails(index.row());
    });
    // The page filters the list's key presses so Copy, Enter and Delete run the page's own
    // actions.
    list_->installEventFilter(this);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = list_->indexAt(pos);
        if (!index.isValid()) return;
        QMenu* menu = RowMenu(index.row());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(list_->viewport()->mapToGlobal(pos));
    });
    // Before the insert, KeepViewOnInsert decides whether to hold the view and saves the scroll
    // value that the rowsInserted handler below adjusts.
    connect(&events_, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { KeepViewOnInsert(first, last); });
    connect(&events_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // Only inserts that KeepViewOnInsert chose to hold are compensated; the flag is
                // cleared at once so a later insert decides afresh.
                if (!holdView_) return;
                holdView_ = false;
                // The view lays its rows out later; the scroll range must grow first.
                list_->doItemsLayout();
                // Example: per-pixel scrolling with 20-pixel rows, a saved value of 400 and 3 rows
                // added at the top gives 400 + 3 * 20 = 460, keeping the same rows on screen;
                // per-item scrolling gives 403.
                const int added = last - first + 1;
                QScrollBar* bar = list_->verticalScrollBar();
                const int step = list_->verticalScrollMode() == QAbstractItemView::ScrollPerItem
                                     ? 1
                                     : list_->verticalHeader()->defaultSectionSize();
                bar->setValue(scrollBefore_ + added * step);
                // Rows that pushed the view down are counted toward the new-above button.
                newAboveCount_ += added;
                ShowNewAbove();
            });
    connect(&events_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { KeepViewOnRemove(first, last); });
    // After a held removal, the scroll value worked out in KeepViewOnRemove is applied so the rows
    // on screen stay put.
    connect(&events_, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (!holdView_) return;
        holdView_ = false;
        list_->verticalScrollBar()->setValue(scrollBefore_);
    });
    // A reset comes from a bulk load, a sort or a new filter and reorders everything, so the count
    // of new rows above means nothing afterwards and is cleared.
    connect(&events_, &QAbstractItemModel::modelReset, this, [this] {
        newAboveCount_ = 0;
        ShowNewAbove();
    });
    // Reaching the top means the reader has seen the new rows, so the count is cleared and the
    // button hides.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value == 0 && newAboveCount_ > 0) {
            newAboveCount_ = 0;
            ShowNewAbove();
        }
    });
    connect(newAbove_, &QToolButton::clicked, this, [this] { list_->scrollToTop(); });
    // The count follows every change: batches, loads, deletions, filters.
    connect(&events_, &QAbstractItemModel::modelReset, this, &CSyslogScanDlg::UpdateStatus);
    connect(&events_, &QAbstractItemModel::rowsInserted, this, &CSyslogScanDlg::UpdateStatus);
    connect(&events_, &QAbstractItemModel::rowsRemoved, this, &CSyslogScanDlg::UpdateStatus);
    connect(&events_, &EventsModel::countsChanged, this, &CSyslogScanDlg::UpdateStatus);

    // Keyboard: Ctrl+F searches; in the list Enter opens details, Delete
    // deletes and Ctrl+C copies (see eventFilter).
    // Ctrl+F works wherever the focus is while the page shows (the toolbar too).
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    // The shortcut goes straight to the filter bar's text box, bypassing the list's event filter.
    connect(find, &QShortcut::activated, filterBar_, &EventFilterBar::FocusText);

    band_ = new QWidget(this);
    band_->setObjectName("scanButtonBand");
    band_->setFixedHeight(kBandHeight);  // painted by the page
    auto* deleteButton = Button("Delete Events", "deleteEventsButton", band_);
    auto* exportButton = Button("Export Events", "exportEventsButton", band_);
    auto* testButton = Button("Test Syslog", "testSyslogButton", band_);
    connect(deleteButton, &QPushButton::clicked, this, &CSyslogScanDlg::DeleteEvents);
    connect(exportButton, &QPushButton::clicked, this, &CSyslogScanDlg::ExportEvents);
    connect(testButton, &QPushButton::clicked, this, &CSyslogScanDlg::TestSyslog);
    auto* bandLayout = new QHBoxLayout(band_);
    // The 12-pixel bottom margin lifts the buttons inside the fixed band, and the leading stretch
    // pushes them to the right.
    bandLayout->setContentsMargins(10, 0, 25, 12);
    bandLayout->setSpacing(5);
    bandLayout->addStretch();
    bandLayout->addWidget(deleteButton);
    bandLayout->addWidget(exportButton);
    bandLayout->addWidget(testButton);

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(picture, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(title);
    texts->addWidget(Text("See all Corvane events.", this, "scanIntro"));
    texts->addWidget(actionsLink);
    texts->addWidget(optionsLink);
    top->addLayout(texts, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 10, 25, 10);
    body->setSpacing(5);
    body->addLayout(top);
    body->addSpacing(10);
    // The list, the hosts and the statistics share the page as tabs.
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("scanTabs");
    tabs_->setDocumentMode(true);
    auto* eventsTab = new QWidget(tabs_);
    eventsTab->setObjectName("eventsTab");
    // The hosts and statistics views get the model's own statistics and rows, so all three tabs
    // read the same data.
    hosts_ = new CHostsView(app_, events_.Stats(), tabs_);
    stats_ = new CStatsView(events_.Rows(), events_.Stats(), tabs_);
    tabs_->addTab(eventsTab, "Events");
    tabs_->addTab(hosts_, "Hosts");
    tabs_->addTab(stats_, "Statistics");
    // Choosing a host sets it on the filter bar, then returns to the Events tab with focus on the
    // list.
    connect(hosts_, &CHostsView::hostChosen, this, [this](const QString& host) {
        filterBar_->SetHost(host);
        tabs_->setCurrentIndex(0);
        list_->setFocus();
    });
    auto* eventsLayout = new QVBoxLayout(eventsTab);
    eventsLayout->setContentsMargins(0, 6, 0, 0);
    eventsLayout->setSpacing(5);
    eventsLayout->addWidget(filterBar_);
    auto* listHead = new QHBoxLayout;
    listHead->setSpacing(8);
    listHead->addWidget(
        Text("Events and notifications (double-click any event for details):", this, "listLabel"));
    listHead->addStretch(1);
    listHead->addWidget(newAbove_);
    listHead->addWidget(status_);
    listHead->addWidget(pause_);
    eventsLayout->addLayout(listHead);
    eventsLayout->addWidget(list_, 1);
    body->addWidget(tabs_, 1);
    // The buttons below work on the events list.
    connect(tabs_, &QTabWidget::currentChanged, this, [deleteButton, exportButton](int tab) {
        deleteButton->setEnabled(tab == 0);
        exportButton->setEnabled(tab == 0);
    });
    // Focusing the page focuses the list, so keys reach it directly.
    setFocusProxy(list_);
    UpdateStatus();
    layout->addLayout(body, 1);
    layout->addWidget(band_);
}

// The rounded rectangle is inset by half a pixel so its antialiased edge lands on pixel centres;
// the band is drawn clipped to that shape, so it keeps the bottom corners rounded.
void CSyslogScanDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath page;
    page.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    p.fillPath(page, tones::Page(palette()));
    p.setClipPath(page);
    p.fillRect(QRect(0, height() - kBandHeight, width(), kBandHeight), tones::Band(palette()));
}

void CSyslogScanDlg::showEvent(QShowEvent*) {
    // Runs on every show, so a date pattern changed while the page was hidden widens the column
    // before it is seen.
    FitDateColumn();
    // Keys reach the list when the page opens, unless the user is elsewhere on it.
    if (!isAncestorOf(QApplication::focusWidget())) list_->setFocus(Qt::OtherFocusReason);
}

void CSyslogScanDlg::FitDateColumn() {
    // A late, two-digit moment gives the widest text of most formats.
    const QString sample = QString::fromStdString(
        FormatDisplayDate(1766698088, app_.settings.Get()->dateTimeFormat));  // 25 Dec 2025 21:28
    // Width is the sample's text advance plus two spaces, the icon width and 16 pixels of padding,
    // never under 150; for example text 130 wide with a 16-pixel icon gives 162.
    const int needed =
        list_->fontMetrics().horizontalAdvance(sample + "  ") + list_->iconSize().width() + 16;
    list_->horizontalHeader()->resizeSection(EventsModel::DateColumn, std::max(150, needed));
}

// All page prompts go through ShowPageMessage with the page's prompt_ state; the chosen button is
// returned so callers can test for Yes.
QMessageBox::StandardButton CSyslogScanDlg::Ask(QMessageBox::Icon icon, const QString& text) {
    return ShowPageMessage(this, prompt_, icon, text);
}

void CSyslogScanDlg::SortBy(int column) {
    if (column < 0 || column >= EventsModel::ColumnCount) return;
    // sort_.Click turns the clicked column into a direction; the wait cursor covers the sort,
    // which can be long on a big list.
    const bool ascending = sort_.Click(column);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Rows still queued by the monitor and rows held by a pause are sorted
    // with the others; the pause goes on for rows that come later.
    if (events_.Paused()) {
        // Turning the pause off and straight back on is what brings held rows into the list before
        // sorting; the pause state afterwards is unchanged.
        events_.SetPaused(false);
        events_.SetPaused(true);
    }
    events_.FlushPending();
    // The sort rearranges rows in place between beginResetModel and endResetModel, so views drop
    // stale indexes and read every row again.
    events_.BeginBulkLoad();
    SortEventRows(events_.Rows(), static_cast<EventColumn>(column), ascending);
    events_.EndBulkLoad();
    QHeaderView* header = list_->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    QApplication::restoreOverrideCursor();
}

// Returns each row of every selection range, largest first with duplicates dropped, since ranges
// can touch; ranges 2-4 and 4-5 give 5, 4, 3, 2.
std::vector<int> CSyslogScanDlg::SelectedRowsDescending() const {
    std::vector<int> rows;
    const QItemSelection selection = list_->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
    }
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// The question is modal and the monitor keeps adding rows while it is open, so the selection is
// read only after the answer is Yes.
void CSyslogScanDlg::DeleteEvents() {
    if (!list_->selectionModel()->hasSelection()) {
        Ask(QMessageBox::Information, "No events selected, please select events and try again.");
        return;
    }
    if (Ask(QMessageBox::Question,
            "Are you sure you want to delete selected events? By clicking 'Yes' you will be "
            "permanently "
            "deleting selected events.") != QMessageBox::Yes) {
        return;
    }
    // The rows selected now, after rows the monitor added while the question was open.
    const std::vector<int> rows = SelectedRowsDescending();
    if (rows.empty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<EventRecord> selected;
    selected.reserve(rows.size());
    // Records are copied by row before anything is removed, so each index still names the event
    // the user picked.
    for (int r : rows) selected.push_back(events_.RecordAt(r));

    // dropRow runs parallel to rows, entry i for rows[i]; only events actually removed from
    // storage lower the application's per-severity counts.
    ListDeletion result = DeleteListedEvents(app_.dataFolder, selected);
    for (const EventRecord& ev : result.stored.removed) {
        app_.severityCounts[static_cast<size_t>(ClassifySeverity(ev.priority))].fetch_sub(1);
    }
    std::vector<int> dropped;
    dropped.reserve(rows.size());
    // Rows whose events storage kept stay in the list; only rows flagged in dropRow are removed,
    // one removal per run of neighbours.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (result.dropRow[i]) dropped.push_back(rows[i]);
    }
    events_.RemoveRows(std::move(dropped));
    QApplication::restoreOverrideCursor();
    // Files that could not be rewritten are listed one per line in a single warning.
    if (!result.stored.failedFiles.empty()) {
        QString names;
        for (const auto& f : result.stored.failedFiles) names += "\n" + QString::fromStdString(f);
        Ask(QMessageBox::Warning,
            "These log files could not be rewritten; their events were kept:" + names);
    }
}

// Flushes queued monitor changes so queued events are included, then renders each shown row as
// Date, Priority, Host and Message strings using the current date pattern.
std::vector<std::vector<std::string>> CSyslogScanDlg::ShownRows() const {
    events_.FlushPending();
    const std::string pattern = app_.settings.Get()->dateTimeFormat;
    std::vector<std::vector<std::string>> out;
    const std::vector<EventRowView> views = events_.Rows().Views();
    out.reserve(views.size());
    for (const EventRowView& v : views) {
        out.push_back({FormatDisplayDate(v.time, pattern), std::string(v.priority),
                       std::string(v.host), std::string(v.message)});
    }
    return out;
}

// RowsToExport chooses the row indexes from the shown count and the selection; when it returns as
// many as are shown, the full list is returned unchanged, otherwise the chosen rows are moved out
// in the order it gives.
std::vector<std::vector<std::string>> CSyslogScanDlg::RowsForExport() const {
    std::vector<std::vector<std::string>> shown = ShownRows();
    std::vector<size_t> selected;
    for (int r : SelectedRowsDescending()) selected.push_back(static_cast<size_t>(r));
    const std::vector<size_t> rows = RowsToExport(shown.size(), std::move(selected));
    if (rows.size() == shown.size()) return shown;
    std::vector<std::vector<std::string>> out;
    out.reserve(rows.size());
    for (size_t r : rows) out.push_back(std::move(shown[r]));
    return out;
}

void CSyslogScanDlg::ExportEvents() {
    const QString path = AskListExportPath(this, "Export Events", "exportEventsDialog");
    // An empty path ends the export without writing anything.
    if (!path.isEmpty()) ExportTo(path);
}

// Returns true when the write succeeded; on failure it shows the path and error text and returns
// false.
bool CSyslogScanDlg::ExportTo(const QString& path) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ListExportResult result = ExportListRows(path.toStdString(), RowsForExport());
    QApplication::restoreOverrideCursor();
    if (result.status == ListExportStatus::Ok) return true;
    Ask(QMessageBox::Warning,
        QString("Could not write %1: %2").arg(path, QString::fromStdString(result.error)));
    return false;
}

// Sends a test message to the platform's syslog port; any result shows up through the monitor like
// a real event.
void CSyslogScanDlg::TestSyslog() {
    SendTestSyslog(platform::SyslogPort());
}

// When the query is rejected, the model keeps its old query and rows; the error shows in the bar
// and the status is refreshed. A valid query clears the bar's error.
void CSyslogScanDlg::ApplyFilter() {
    const Result<void> set = events_.SetQuery(filterBar_->Query());
    if (!set) {
        filterBar_->SetError("Invalid regular expression: " + QString::fromStdString(set.error()));
        UpdateStatus();
        return;
    }
    filterBar_->SetError({});
}

// Example: 1,234 of 5,000 shown while a filter runs and 7 events are held gives "Showing 1,234 of
// 5,000 events (filtering...) (paused, 7 new held back)", with the locale's digit grouping.
QString CSyslogScanDlg::StatusText() const {
    const QLocale locale;
    QString text =
        QString("Showing %1 of %2 events")
            .arg(locale.toString(events_.ShownCount()), locale.toString(events_.TotalCount()));
    if (events_.Filtering()) text += " (filtering...)";
    if (events_.Paused()) {
        text += QString(" (paused, %1 new held back)").arg(locale.toString(events_.HeldCount()));
    }
    return text;
}

void CSyslogScanDlg::UpdateStatus() {
    status_->setText(StatusText());
    // Signals are blocked so setChecked does not fire toggled and call SetPaused back into the
    // model; the previous blocked state is put back rather than assumed.
    if (pause_->isChecked() != events_.Paused()) {
        const bool blocked = pause_->blockSignals(true);
        pause_->setChecked(events_.Paused());
        pause_->blockSignals(blocked);
    }
}

void CSyslogScanDlg::SetPaused(bool paused) {
    events_.SetPaused(paused);
    UpdateStatus();
}

// A reader counts as away when scrolled off the top, holding a selection or pointing at the list;
// inserts at the top must then not move what they see.
bool CSyslogScanDlg::ReaderIsAway() const {
    return list_->verticalScrollBar()->value() > 0 || list_->selectionModel()->hasSelection() ||
           list_->underMouse();
}

// A hidden list has no view to keep, so it is never held; the scroll value is saved whatever the
// decision.
void CSyslogScanDlg::KeepViewOnInsert(int first, int) {
    // Only rows that go in above the first shown row push it down.
    holdView_ = first == 0 && list_->isVisible() && ReaderIsAway();
    scrollBefore_ = list_->verticalScrollBar()->value();
}

// topRow is the first visible row derived from the scroll value. Example: per-pixel, step 20,
// value 200 gives topRow 10; removing rows 5 to 7 gives above = min(8, 10) - 5 = 3 and a target of
// 140, while removing rows 12 to 14 gives no rows above and no hold.
void CSyslogScanDlg::KeepViewOnRemove(int first, int last) {
    QScrollBar* bar = list_->verticalScrollBar();
    const bool perItem = list_->verticalScrollMode() == QAbstractItemView::ScrollPerItem;
    const int step = perItem ? 1 : list_->verticalHeader()->defaultSectionSize();
    const int topRow = perItem ? bar->value() : bar->value() / std::max(1, step);
    // Rows removed above the first shown row would pull the view up.
    const int above = std::max(0, std::min(last + 1, topRow) - first);
    holdView_ = above > 0;
    scrollBefore_ = bar->value() - above * step;
    // Removed rows above also come off the new-above count, which never drops below zero.
    if (above > 0) newAboveCount_ = std::max(0, newAboveCount_ - above);
}

// The button shows an up arrow and the locale-formatted count, and only while the count is
// positive.
void CSyslogScanDlg::ShowNewAbove() {
    newAbove_->setVisible(newAboveCount_ > 0);
    if (newAboveCount_ > 0) {
        newAbove_->setText(
            QString::fromUtf8("\u2191 %1 new").arg(QLocale().toString(newAboveCount_)));
    }
}

// Rows are reversed to top-to-bottom order and read through DisplayRole, so the copied Date
// matches the current pattern; RowsAsTabText adds the column names as a header line.
QString CSyslogScanDlg::SelectedRowsText() const {
    std::vector<int> rows = SelectedRowsDescending();
    std::reverse(rows.begin(), rows.end());
    std::vector<std::vector<std::string>> texts;
    texts.reserve(rows.size());
    for (int r : rows) {
        std::vector<std::string> row;
        for (int c = 0; c < EventsModel::ColumnCount; ++c)
            row.push_back(
                events_.data(events_.index(r, c), Qt::DisplayRole).toString().toStdString());
        texts.push_back(std::move(row));
    }
    return QString::fromStdString(RowsAsTabText({"Date", "Priority", "Host", "Message"}, texts));
}

void CSyslogScanDlg::CopySelection() {
    // With no selection the clipboard is left untouched.
    if (!list_->selectionModel()->hasSelection()) return;
    QApplication::clipboard()->setText(SelectedRowsText());
}

// Host, priority and message are read when the menu is built, so its filter and copy actions use
// the values from when it opened.
QMenu* CSyslogScanDlg::RowMenu(int row) {
    auto* menu = new QMenu(this);
    menu->setObjectName("eventRowMenu");
    const QString host =
        events_.data(events_.index(row, EventsModel::HostColumn), Qt::DisplayRole).toString();
    const QString priority =
        events_.data(events_.index(row, EventsModel::PriorityColumn), Qt::DisplayRole).toString();
    const QString message =
        events_.data(events_.index(row, EventsModel::MessageColumn), Qt::DisplayRole).toString();
    // The row under the pointer joins the selection, as in file managers.
    if (!list_->selectionModel()->isRowSelected(row, {})) {
        list_->selectionModel()->select(
            events_.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // NoUpdate moves the current index to the clicked row without changing the selection, so Enter
    // afterwards acts on that row.
    list_->selectionModel()->setCurrentIndex(events_.index(row, 0), QItemSelectionModel::NoUpdate);
    // The shortcut labels match the keys that eventFilter handles for the list.
    auto add = [menu](const QString& text, const char* name, QKeySequence keys, auto slot) {
        QAction* a = menu->addAction(text, slot);
        a->setObjectName(name);
        if (!keys.isEmpty()) a->setShortcut(keys);
        return a;
    };
    add("Copy", "copyRowsAction", QKeySequence::Copy, [this] { CopySelection(); });
    add("Copy Message", "copyMessageAction", {},
        [message] { QApplication::clipboard()->setText(message); });
    menu->addSeparator();
    add("Show Details...", "showDetailsAction", QKeySequence(Qt::Key_Return),
        [this, row] { ShowDetails(row); });
    add(QString("Filter by Host %1").arg(host), "filterHostAction", {},
        [this, host] { filterBar_->SetHost(host); });
    add(QString("Filter by Priority %1").arg(priority), "filterPriorityAction", {},
        [this, priority] { filterBar_->SetPriority(priority); });
    menu->addSeparator();
    add("Delete...", "deleteRowsAction", QKeySequence::Delete, [this] { DeleteEvents(); });
    return menu;
}

bool CSyslogScanDlg::eventFilter(QObject* watched, QEvent* event) {
    // Consumed keys return true so the list's own handling of them never runs; Enter with no
    // current row is still consumed.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            CopySelection();
            return true;
        }
        // Only unmodified Return or Enter opens details, so modified presses pass through to the
        // list.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            const QModelIndex current = list_->currentIndex();
            if (current.isValid()) ShowDetails(current.row());
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            DeleteEvents();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CSyslogScanDlg::ShowDetails(int row) {
    // The bounds check drops a row index that no longer exists; the dialog runs modally on the
    // stack and is destroyed when it closes.
    if (row < 0 || row >= events_.rowCount()) return;
    CSyslogScanEvent details(events_, list_, row, this);
    details.exec();
}

}  // namespace corvane
