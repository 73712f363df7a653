#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>
#include <vector>

#include "monitor/host_table.h"

class QLabel;
class QTableView;
class QTimer;

namespace corvane {

class CCorvaneApp;
class EventStats;

// Every sender of the events list with its first and last event, how long
// it has been silent, and its events per severity class.
class HostsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HostsModel(CCorvaneApp& app, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    // Takes the table's current state; `now` is the moment "silent for" counts to.
    void Refresh(const HostTable& hosts, int64_t now);
    QString HostAt(int row) const;

private:
    CCorvaneApp& app_;
    std::vector<HostStats> hosts_;
    int64_t now_ = 0;
    int sortColumn_ = static_cast<int>(HostColumn::Host);
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

// The Hosts tab of the Scan page. It refreshes while shown, at most every
// two seconds and only when the events changed.
class CHostsView : public QWidget {
    Q_OBJECT
public:
    CHostsView(CCorvaneApp& app, const EventStats& stats, QWidget* parent = nullptr);

    QTableView* List() const { return list_; }
    HostsModel& Model() { return model_; }
    void Refresh();

signals:
    // A host was double-clicked: the events list shows only its events.
    void hostChosen(const QString& host);

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    const EventStats& stats_;
    HostsModel model_;
    QTableView* list_;
    QLabel* summary_;
    QTimer* timer_;
    uint64_t shownVersion_ = ~uint64_t{0};
    int64_t shownSecond_ = 0;
};

}  // namespace corvane
