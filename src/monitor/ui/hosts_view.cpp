/*
 * HostsModel holds a sorted copy of the host table's rows and turns each into fourteen columns,
 * and CHostsView shows it in a single-selection table that re-reads the stats every two seconds
 * while visible. A refresh happens only when the stats version changed or the clock crossed into a
 * new minute, since "Silent for" is the only column that moves with time. Each refresh resets the
 * model, re-sorts it with the order the user last chose, and then puts the current row back on the
 * same host by name. Double-clicking a row emits hostChosen with that row's host name.
 */
#include "monitor/ui/hosts_view.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <ctime>

#include "config/date_format.h"
#include "host/app.h"
#include "monitor/event_stats.h"

namespace corvane {

namespace {
// Indexed by column number, so the order here has to match HostColumn: the text columns first,
// then the total, then one column per severity class.
const char* const kHeaders[kHostColumnCount] = {
    "Host",     "First seen", "Last seen", "Silent for", "Events",      "Emergency", "Alert",
    "Critical", "Error",      "Warning",   "Notice",     "Information", "Debug",     "Unknown"};
}  // namespace

HostsModel::HostsModel(CCorvaneApp& app, QObject* parent)
    : QAbstractTableModel(parent), app_(app) {}

int HostsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(hosts_.size());
}

int HostsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kHostColumnCount;
}

QVariant HostsModel::data(const QModelIndex& index, int role) const {
    // Guards against stale indexes left over after a reset shrank the row list.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const HostStats& h = hosts_[static_cast<size_t>(index.row())];
    const int c = index.column();
    // Right-aligns the total and every class column, which all come at or after Total in the
    // column order.
    if (role == Qt::TextAlignmentRole && c >= static_cast<int>(HostColumn::Total))
        return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
    // The tooltip carries the same text as the cell, so a value cut off by a narrow column can
    // still be read in full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    // All class columns are clamped onto FirstClass so that one case serves all of them. The
    // offset c - FirstClass then picks the count, so the third class column reads counts[2].
    switch (static_cast<HostColumn>(std::min(c, static_cast<int>(HostColumn::FirstClass)))) {
        case HostColumn::Host:
            return QString::fromStdString(h.host);
        case HostColumn::FirstSeen:
            return QString::fromStdString(
                FormatDisplayDate(h.firstSeen, app_.settings.Get()->dateTimeFormat));
        case HostColumn::LastSeen:
            return QString::fromStdString(
                FormatDisplayDate(h.lastSeen, app_.settings.Get()->dateTimeFormat));
        case HostColumn::SilentFor:
            // Measured against the now_ passed to Refresh, not the live clock, so the value stays
            // fixed between refreshes.
            return QString::fromStdString(FormatSilence(now_ - h.lastSeen));
        case HostColumn::Total:
            return h.total;
        case HostColumn::FirstClass:
            return h.counts[static_cast<size_t>(c - static_cast<int>(HostColumn::FirstClass))];
    }
    return {};
}

QVariant HostsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Out-of-range sections get an empty variant instead of reading past kHeaders.
    return section >= 0 && section < kHostColumnCount ? QString(kHeaders[section]) : QVariant();
}

// Remembers the column and order so that Refresh can apply them again to each new snapshot. The
// rows are reordered between the layout signals rather than through a model reset.
void HostsModel::sort(int column, Qt::SortOrder order) {
    sortColumn_ = column;
    sortOrder_ = order;
    emit layoutAboutToBeChanged();
    SortHosts(hosts_, sortColumn_, sortOrder_ == Qt::AscendingOrder);
    emit layoutChanged();
}

// A full reset replaces every row and drops the view's selection; CHostsView::Refresh restores the
// selection afterwards.
void HostsModel::Refresh(const HostTable& hosts, int64_t now) {
    beginResetModel();
    hosts_ = hosts.Snapshot();
    now_ = now;
    SortHosts(hosts_, sortColumn_, sortOrder_ == Qt::AscendingOrder);
    endResetModel();
}

QString HostsModel::HostAt(int row) const {
    // An invalid current index has row -1, which lands here and yields an empty name.
    if (row < 0 || row >= rowCount()) return {};
    return QString::fromStdString(hosts_[static_cast<size_t>(row)].host);
}

CHostsView::CHostsView(CCorvaneApp& app, const EventStats& stats, QWidget* parent)
    : QWidget(parent), stats_(stats), model_(app) {
    setObjectName("hostsView");
    summary_ = new QLabel(this);
    summary_->setObjectName("hostsSummary");
    list_ = new QTableView(this);
    list_->setObjectName("hostsList");
    list_->setModel(&model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSortingEnabled(true);
    list_->setAlternatingRowColors(true);
    list_->setShowGrid(false);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(20);
    QHeaderView* header = list_->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Matches the model's default sort (Host, ascending), so the indicator agrees with the initial
    // order.
    header->setSortIndicator(static_cast<int>(HostColumn::Host), Qt::AscendingOrder);
    // Widths in pixels: 150 for Host, 140 for each date column, 90 for "Silent for" and 70 for
    // each count.
    header->resizeSection(0, 150);
    for (int c = 1; c <= 2; ++c) header->resizeSection(c, 140);
    for (int c = 3; c < kHostColumnCount; ++c) header->resizeSection(c, c == 3 ? 90 : 70);
    connect(list_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit hostChosen(model_.HostAt(index.row()));
    });

    timer_ = new QTimer(this);
    timer_->setInterval(2000);
    connect(timer_, &QTimer::timeout, this, &CHostsView::Refresh);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(summary_);
    layout->addWidget(list_, 1);
}

void CHostsView::Refresh() {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // "Silent for" moves with the clock; the rest only when events change.
    if (stats_.Version() == shownVersion_ && now / 60 == shownSecond_ / 60) return;
    // Read before the reset, which clears the current index.
    const QString current = model_.HostAt(list_->currentIndex().row());
    model_.Refresh(stats_.Hosts(), now);
    shownVersion_ = stats_.Version();
    shownSecond_ = now;
    summary_->setText(QString("%1 hosts (double-click a host to see its events)")
                          .arg(QLocale().toString(model_.rowCount())));
    // Rows may have moved after re-sorting, so the host is found again by a linear search on its
    // name.
    if (!current.isEmpty()) {
        for (int r = 0; r < model_.rowCount(); ++r) {
            if (model_.HostAt(r) == current) {
                list_->setCurrentIndex(model_.index(r, 0));
                break;
            }
        }
    }
}

// Fills the table at once instead of waiting two seconds for the first tick; hideEvent stops the
// timer, so a hidden view does no work.
void CHostsView::showEvent(QShowEvent*) {
    Refresh();
    timer_->start();
}

void CHostsView::hideEvent(QHideEvent*) {
    timer_->stop();
}

}  // namespace corvane
