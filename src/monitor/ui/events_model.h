#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QTimer>
#include <memory>
#include <mutex>
#include <vector>

#include "base/result.h"
#include "monitor/event_query.h"
#include "monitor/event_rows.h"
#include "monitor/event_stats.h"
#include "monitor/monitor_message.h"
#include "monitor/slot_scan.h"

namespace corvane {

class CCorvaneApp;

// The events list of the window: Date, Priority, Host, Message, newest on
// top. The rows live in EventRows; the Date is rendered with the current
// display pattern when drawn, so a pattern change shows at once.
//
// Monitor readers call AddEvent/DeleteEvent from their threads. The calls are
// queued and applied on the GUI thread in batches (every 50 ms at most), so a
// burst of events costs one insert per batch instead of one per event.
//
// The rows are the events the filter matches; a new filter is worked out a
// slice at a time between turns of the event loop, and the list keeps
// showing the old result until the new one is complete. While paused, new
// events are stored and counted but kept off the rows until resumed.
class EventsModel : public QAbstractTableModel, public IEventListTarget {
    Q_OBJECT
public:
    enum Column { DateColumn, PriorityColumn, HostColumn, MessageColumn, ColumnCount };
    // The event's SeverityClass as int, for pages that sort or filter.
    static constexpr int SeverityRole = Qt::UserRole + 1;

    explicit EventsModel(CCorvaneApp& app, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Thread-safe; applied at the next batch.
    void AddEvent(EventRecord ev) override;
    void DeleteEvent(EventRecord ev) override;
    // Applies the waiting changes now (GUI thread).
    void FlushPending();

    // Direct access for the GUI thread: the start-up load and the page's own
    // deletions. Wrap bulk changes in beginResetModel/endResetModel, or use
    // RemoveRowAt for single rows.
    EventRows& Rows() { return rows_; }
    void BeginBulkLoad() { beginResetModel(); }
    void EndBulkLoad() { endResetModel(); }
    void RemoveRowAt(int row);
    // Removes these shown rows, one removal per run of neighbouring rows.
    void RemoveRows(std::vector<int> rows);
    // Removes the events (shown or not), each the topmost one with its
    // fields that no earlier one took.
    void RemoveEvents(const std::vector<const EventRecord*>& events);
    // Removes the topmost event with these fields, shown or not; false when
    // the list has none.
    bool RemoveEvent(const EventRecord& ev, bool tellViews = true);
    EventRecord RecordAt(int row) const { return rows_.Record(static_cast<size_t>(row)); }

    // Re-renders the Date column, e.g. after the display pattern changed.
    void RefreshDates();

    // Starts showing the events that match; fails when the query cannot be
    // used (a bad regular expression), and nothing changes.
    Result<void> SetQuery(const EventQuery& query);
    const EventQuery& Query() const { return query_; }
    // A new filter is still being worked out.
    bool Filtering() const { return scan_ != nullptr; }
    // Works the pending filter out now (tests, and before a sort).
    void FinishFiltering();

    void SetPaused(bool paused);
    bool Paused() const { return rows_.Holding(); }

    int ShownCount() const { return static_cast<int>(rows_.Count()); }
    int TotalCount() const { return static_cast<int>(rows_.Total()); }
    int HeldCount() const { return static_cast<int>(rows_.Held()); }
    const EventStats& Stats() const { return stats_; }

signals:
    // After each applied batch of monitor changes.
    void eventsChanged();
    // The shown, total or held counts, the filter or the pause changed.
    void countsChanged();
    // A new filter now shows (the rows were reset).
    void filterApplied();

private:
    struct Pending {
        bool add;
        EventRecord ev;
    };
    void Enqueue(Pending p);
    void ApplySlice(std::vector<Pending>& batch, size_t begin, size_t end);
    void ScanSlice();
    void ApplyScan();

    CCorvaneApp& app_;
    EventStats stats_;
    EventRows rows_;
    EventQuery query_;
    std::unique_ptr<FilterScan> scan_;
    QTimer scanTimer_;
    std::mutex pendingMutex_;
    std::vector<Pending> pending_;
    bool flushQueued_ = false;
    QTimer batchTimer_;
    QIcon levelIcons_[3];
};

}  // namespace corvane
