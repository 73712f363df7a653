#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QTimer>
#include <mutex>
#include <vector>

#include "monitor/event_rows.h"
#include "monitor/monitor_message.h"

namespace corvane {

class CCorvaneApp;

// The events list of the window: Date, Priority, Host, Message, newest on
// top. The rows live in EventRows; the Date is rendered with the current
// display pattern when drawn, so a pattern change shows at once.
//
// Monitor readers call AddEvent/DeleteEvent from their threads. The calls are
// queued and applied on the GUI thread in batches (every 50 ms at most), so a
// burst of events costs one insert per batch instead of one per event.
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
    EventRecord RecordAt(int row) const { return rows_.Record(static_cast<size_t>(row)); }

    // Re-renders the Date column, e.g. after the display pattern changed.
    void RefreshDates();

signals:
    // After each applied batch of monitor changes.
    void eventsChanged();

private:
    struct Pending {
        bool add;
        EventRecord ev;
    };
    void Enqueue(Pending p);
    void ApplySlice(std::vector<Pending>& batch, size_t begin, size_t end);

    CCorvaneApp& app_;
    EventRows rows_;
    std::mutex pendingMutex_;
    std::vector<Pending> pending_;
    bool flushQueued_ = false;
    QTimer batchTimer_;
    QIcon levelIcons_[3];
};

}  // namespace corvane
