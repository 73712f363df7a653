/*
 * Table model over EventRows for the events list. Adds and deletes arrive on reader threads
 * through Enqueue into a locked pending queue. The GUI thread drains that queue in FlushPending
 * under a time budget: runs of adds become one insert at the top, and runs of deletes become row
 * removals or a reset. A filter change compiles a matcher and runs a FilterScan in timed slices
 * from scanTimer_; ApplyScan then resets the views to the new matches. Pausing keeps new events
 * hidden until release inserts them on top.
 */
#include "monitor/ui/events_model.h"

#include <QElapsedTimer>
#include <algorithm>
#include <ctime>
#include <functional>

#include "common/ui/pictures.h"
#include "config/date_format.h"
#include "host/app.h"

namespace corvane {

namespace {
// Deletions go to the views as one removal per run of neighbouring rows, so
// a selection and the scroll position survive them. Each removal costs a view
// over a million rows about 2 ms (measured), so deletions scattered over more
// runs than this in one slice reset the views instead.
constexpr size_t kResetRuns = 16;
// Operations applied per slice of FlushPending; the time budget is checked only between slices.
constexpr size_t kSliceOps = 4096;
// Time one FlushPending call may spend before the rest is handed to a later call.
constexpr qint64 kFlushBudgetMs = 25;
// One slice of a filter pass: short enough that typing stays fluid.
constexpr qint64 kScanBudgetMs = 12;
constexpr size_t kScanStepSlots = 8192;

QString ToQ(std::string_view s) {
    // The view need not end in a zero byte, so its size is passed.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

EventsModel::EventsModel(CCorvaneApp& app, QObject* parent)
    : QAbstractTableModel(parent), app_(app) {
    batchTimer_.setSingleShot(true);
    // Single shot and not restarted by later events, so everything arriving within 50 ms of the
    // first queued event is applied together.
    batchTimer_.setInterval(50);
    connect(&batchTimer_, &QTimer::timeout, this, &EventsModel::FlushPending);
    // Interval 0 fires on each turn of the event loop while a filter pass runs.
    scanTimer_.setInterval(0);
    connect(&scanTimer_, &QTimer::timeout, this, &EventsModel::ScanSlice);
    rows_.SetObserver(&stats_);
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
        // The icon follows the level the settings give the severity, pinned to the three cached
        // icons.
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
        // Only the first event after a flush schedules the timer; flushQueued_ stays set until
        // FlushPending finds the queue empty.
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
        // Swapping under the lock lets reader threads keep queueing while this batch is applied.
        batch.swap(pending_);
    }
    batchTimer_.stop();
    QElapsedTimer spent;
    spent.start();
    size_t done = 0;
    // Slices keep one call short; past the time budget the rest waits for
    // the next turn of the event loop, so input and painting go on.
    while (done < batch.size() && (done == 0 || spent.elapsed() < kFlushBudgetMs)) {
        // The first slice always runs. For example, 10000 queued operations within budget apply as
        // slices of 4096, 4096 and 1808.
        const size_t end = std::min(batch.size(), done + kSliceOps);
        ApplySlice(batch, done, end);
        done = end;
    }
    {
        std::lock_guard lock(pendingMutex_);
        if (done < batch.size()) {
            // The unapplied rest goes back in front of anything queued meanwhile, so arrival order
            // is kept.
            pending_.insert(pending_.begin(),
                            std::make_move_iterator(batch.begin() + static_cast<long>(done)),
                            std::make_move_iterator(batch.end()));
        }
        flushQueued_ = !pending_.empty();
        // Events that arrived during a complete flush wait for the timer; a flush that was cut
        // short is resumed at once below instead.
        if (flushQueued_ && done == batch.size()) batchTimer_.start();
    }
    if (done < batch.size())
        QMetaObject::invokeMethod(this, &EventsModel::FlushPending, Qt::QueuedConnection);
    if (done > 0) {
        emit eventsChanged();
        emit countsChanged();
    }
}

void EventsModel::ApplySlice(std::vector<Pending>& batch, size_t begin, size_t end) {
    size_t i = begin;
    while (i < end) {
        size_t runEnd = i;
        while (runEnd < end && batch[runEnd].add == batch[i].add) ++runEnd;
        if (batch[i].add) {
            // A run of adds becomes one insert of the rows that show, on top.
            std::vector<char> show(runEnd - i);
            int n = 0;
            // For example, in a run of five adds of which three pass the filter and the pause,
            // rows 0 to 2 are inserted; the other two are stored without notice to the views.
            for (size_t k = i; k < runEnd; ++k) n += (show[k - i] = rows_.WouldShow(batch[k].ev));
            if (n > 0) beginInsertRows({}, 0, n - 1);
            for (size_t k = i; k < runEnd; ++k) rows_.PushTop(batch[k].ev, show[k - i] != 0);
            if (n > 0) endInsertRows();
        } else {
            std::vector<const EventRecord*> events;
            events.reserve(runEnd - i);
            for (size_t k = i; k < runEnd; ++k) events.push_back(&batch[k].ev);
            RemoveEvents(events);
        }
        i = runEnd;
    }
}

void EventsModel::RemoveEvents(const std::vector<const EventRecord*>& events) {
    // Hidden events (filtered out or held by the pause) go without a word to the views.
    std::vector<long> shownSlots, rows;
    for (const long slot : rows_.FindSlots(events)) {
        if (slot < 0) continue;
        const long row = rows_.RowOfSlot(static_cast<size_t>(slot));
        if (row < 0) {
            rows_.RemoveSlotKeepingIndexes(static_cast<size_t>(slot));
        } else {
            shownSlots.push_back(slot);
            rows.push_back(row);
        }
    }
    const std::vector<RowRun> runs = DescendingRowRuns(rows);
    // Beyond 16 separate runs, one reset replaces the many removals.
    const bool reset = runs.size() > kResetRuns;
    if (reset) beginResetModel();
    if (reset) {
        for (const long slot : shownSlots)
            rows_.RemoveSlotKeepingIndexes(static_cast<size_t>(slot));
    } else {
        // Slots by row, to take each run's slots; rows below a run are gone by then.
        std::vector<std::pair<long, long>> byRow;
        byRow.reserve(rows.size());
        for (size_t k = 0; k < rows.size(); ++k) byRow.emplace_back(rows[k], shownSlots[k]);
        // Sorted from the highest row down, the order the runs are walked in. For example, rows 3,
        // 7, 8, 9 form runs 7..9 then 3..3: the first run takes rows 9, 8, 7 and the second takes
        // row 3.
        std::sort(byRow.begin(), byRow.end(), std::greater<>());
        size_t next = 0;
        for (const RowRun& run : runs) {
            beginRemoveRows({}, static_cast<int>(run.first), static_cast<int>(run.last));
            while (next < byRow.size() && byRow[next].first >= run.first) {
                rows_.RemoveSlotKeepingIndexes(static_cast<size_t>(byRow[next].second));
                ++next;
            }
            endRemoveRows();
        }
    }
    // Compaction comes after every removal above, and those removals use the slot numbers found at
    // the start.
    rows_.CompactIfSparse();
    if (reset) endResetModel();
}

void EventsModel::RemoveRows(std::vector<int> rows) {
    std::vector<long> wanted(rows.begin(), rows.end());
    wanted.erase(std::remove_if(wanted.begin(), wanted.end(),
                                [this](long r) { return r < 0 || r >= rowCount(); }),
                 wanted.end());
    const std::vector<RowRun> runs = DescendingRowRuns(std::move(wanted));
    const bool reset = runs.size() > kResetRuns;
    if (reset) beginResetModel();
    for (const RowRun& run : runs) {
        if (!reset) beginRemoveRows({}, static_cast<int>(run.first), static_cast<int>(run.last));
        // Within a run, rows go from last to first, so the rows still to remove keep their
        // indexes.
        for (long r = run.last; r >= run.first; --r) rows_.RemoveAt(static_cast<size_t>(r));
        if (!reset) endRemoveRows();
    }
    if (reset) endResetModel();
}

bool EventsModel::RemoveEvent(const EventRecord& ev, bool tellViews) {
    // The event may be hidden by the filter or the pause: it still goes.
    const long slot = rows_.FindSlot(ev);
    if (slot < 0) return false;
    const long row = rows_.RowOfSlot(static_cast<size_t>(slot));
    // With tellViews false the views get no notice from here; a hidden event, with a negative row,
    // needs none.
    if (tellViews && row >= 0) beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
    rows_.RemoveSlot(static_cast<size_t>(slot));
    if (tellViews && row >= 0) endRemoveRows();
    return true;
}

void EventsModel::RemoveRowAt(int row) {
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    rows_.RemoveAt(static_cast<size_t>(row));
    endRemoveRows();
}

Result<void> EventsModel::SetQuery(const EventQuery& query) {
    // The current time is handed to the compile; a failed compile leaves the query and any running
    // pass unchanged.
    auto matcher = EventMatcher::Compile(query, static_cast<int64_t>(std::time(nullptr)));
    if (!matcher) return Fail(matcher.error());
    query_ = query;
    // Rows still queued belong to the list the new filter goes over.
    FlushPending();
    scan_ = std::make_unique<FilterScan>(rows_, std::move(matcher).value());
    // The first slice runs at once; if it completes the pass, ApplyScan clears scan_ and the timer
    // is not started.
    ScanSlice();
    if (scan_) scanTimer_.start();
    emit countsChanged();
    return {};
}

void EventsModel::ScanSlice() {
    if (!scan_) return;
    QElapsedTimer spent;
    spent.start();
    // For example, 50000 slots take seven steps of 8192 or fewer; once 12 ms have passed, the rest
    // waits for the next timer tick.
    while (!scan_->Step(kScanStepSlots)) {
        if (spent.elapsed() >= kScanBudgetMs) return;
    }
    ApplyScan();
}

void EventsModel::FinishFiltering() {
    if (!scan_) return;
    // Steps with no time limit, blocking the GUI thread until the pass is complete.
    while (!scan_->Step(kScanStepSlots)) {
    }
    ApplyScan();
}

void EventsModel::ApplyScan() {
    scanTimer_.stop();
    // scan_ is emptied first, so a later ScanSlice or FinishFiltering does nothing.
    std::unique_ptr<FilterScan> scan = std::move(scan_);
    std::shared_ptr<const EventMatcher> matcher = scan->Matcher();
    EventRows::Matcher test;
    if (!matcher->MatchesAll())
        test = [matcher](const EventRowView& r) { return matcher->Matches(r); };
    // The shown rows can change anywhere, so the views are reset instead of being told row by row.
    beginResetModel();
    // Events that came after the pass began are asked here.
    rows_.ApplyMatches(std::move(test), scan->Matches());
    endResetModel();
    emit filterApplied();
    emit countsChanged();
}

void EventsModel::SetPaused(bool paused) {
    // Setting the current state again does nothing and emits nothing.
    if (paused == rows_.Holding()) return;
    // Queued events are applied under the current state before it changes.
    FlushPending();
    rows_.SetHolding(paused);
    if (!paused) {
        // The count is taken before release, to tell the views which rows appear on top.
        const int n = static_cast<int>(rows_.HeldMatching());
        if (n > 0) beginInsertRows({}, 0, n - 1);
        rows_.ReleaseHeld();
        if (n > 0) endInsertRows();
    }
    emit countsChanged();
}

void EventsModel::RefreshDates() {
    // Only the date column is repainted, since its text depends on the date format setting.
    if (rowCount() > 0) emit dataChanged(index(0, DateColumn), index(rowCount() - 1, DateColumn));
}

}  // namespace corvane
