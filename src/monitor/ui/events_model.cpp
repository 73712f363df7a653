#include "monitor/ui/events_model.h"

#include <QElapsedTimer>

#include "config/date_format.h"
#include "host/app.h"
#include "mainwnd/pictures.h"

namespace corvane {

namespace {
// Above this many deletions in one batch a reset is cheaper for the views
// than one removal signal per row.
constexpr size_t kResetThreshold = 512;
constexpr size_t kSliceOps = 4096;
constexpr qint64 kFlushBudgetMs = 25;

QString ToQ(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

EventsModel::EventsModel(CCorvaneApp& app, QObject* parent)
    : QAbstractTableModel(parent), app_(app) {
    batchTimer_.setSingleShot(true);
    batchTimer_.setInterval(50);
    connect(&batchTimer_, &QTimer::timeout, this, &EventsModel::FlushPending);
    for (int level = 0; level < 3; ++level) levelIcons_[level] = pictures::LevelIcon(level);
}

int EventsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.Count());
}

int EventsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant EventsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const EventRowView row = rows_.Row(static_cast<size_t>(index.row()));
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
            case DateColumn:
                return QString::fromStdString(
                    FormatDisplayDate(row.time, app_.settings.Get()->dateTimeFormat));
            case PriorityColumn:
                return ToQ(row.priority);
            case HostColumn:
                return ToQ(row.host);
            case MessageColumn:
                return ToQ(row.message);
        }
    } else if (role == Qt::DecorationRole && index.column() == DateColumn) {
        const int level = app_.settings.Get()->severityLevel[static_cast<int>(row.severity)];
        return levelIcons_[std::clamp(level, 0, 2)];
    } else if (role == SeverityRole) {
        return static_cast<int>(row.severity);
    }
    return {};
}

QVariant EventsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const names[] = {"Date", "Priority", "Host", "Message"};
    return section >= 0 && section < ColumnCount ? QString(names[section]) : QVariant();
}

void EventsModel::Enqueue(Pending p) {
    bool schedule = false;
    {
        std::lock_guard lock(pendingMutex_);
        pending_.push_back(std::move(p));
        if (!flushQueued_) flushQueued_ = schedule = true;
    }
    // The timer lives on the GUI thread, so it is started from there.
    if (schedule)
        QMetaObject::invokeMethod(&batchTimer_, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

void EventsModel::AddEvent(EventRecord ev) {
    Enqueue({true, std::move(ev)});
}
void EventsModel::DeleteEvent(EventRecord ev) {
    Enqueue({false, std::move(ev)});
}

void EventsModel::FlushPending() {
    std::vector<Pending> batch;
    {
        std::lock_guard lock(pendingMutex_);
        batch.swap(pending_);
    }
    batchTimer_.stop();
    QElapsedTimer spent;
    spent.start();
    size_t done = 0;
    // Slices keep one call short; past the time budget the rest waits for
    // the next turn of the event loop, so input and painting go on.
    while (done < batch.size() && (done == 0 || spent.elapsed() < kFlushBudgetMs)) {
        const size_t end = std::min(batch.size(), done + kSliceOps);
        ApplySlice(batch, done, end);
        done = end;
    }
    {
        std::lock_guard lock(pendingMutex_);
        if (done < batch.size()) {
            pending_.insert(pending_.begin(),
                            std::make_move_iterator(batch.begin() + static_cast<long>(done)),
                            std::make_move_iterator(batch.end()));
        }
        flushQueued_ = !pending_.empty();
        if (flushQueued_ && done == batch.size()) batchTimer_.start();
    }
    if (done < batch.size())
        QMetaObject::invokeMethod(this, &EventsModel::FlushPending, Qt::QueuedConnection);
    if (done > 0) emit eventsChanged();
}

void EventsModel::ApplySlice(std::vector<Pending>& batch, size_t begin, size_t end) {
    size_t deletes = 0;
    for (size_t i = begin; i < end; ++i) deletes += batch[i].add ? 0 : 1;
    const bool reset = deletes > kResetThreshold;
    if (reset) beginResetModel();
    size_t i = begin;
    while (i < end) {
        if (batch[i].add) {
            // A run of adds becomes one insert of rows on top.
            size_t runEnd = i;
            while (runEnd < end && batch[runEnd].add) ++runEnd;
            const int n = static_cast<int>(runEnd - i);
            if (!reset) beginInsertRows({}, 0, n - 1);
            for (; i < runEnd; ++i) rows_.PushTop(batch[i].ev);
            if (!reset) endInsertRows();
        } else {
            const long row = rows_.Find(batch[i].ev);
            if (row >= 0) {
                if (!reset) beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
                rows_.RemoveAt(static_cast<size_t>(row));
                if (!reset) endRemoveRows();
            }
            ++i;
        }
    }
    if (reset) endResetModel();
}

void EventsModel::RemoveRowAt(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    rows_.RemoveAt(static_cast<size_t>(row));
    endRemoveRows();
}

void EventsModel::RefreshDates() {
    if (rowCount() > 0) emit dataChanged(index(0, DateColumn), index(rowCount() - 1, DateColumn));
}

}  // namespace corvane
