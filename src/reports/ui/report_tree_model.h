#pragma once

#include <QAbstractItemModel>
#include <QIcon>

#include "reports/report_data.h"
#include "reports/report_deletion.h"

namespace corvane {

// The results list: group rows at the top level, the events of a group as its
// children. The plus and minus boxes are the decoration of column 0 and
// follow the group's open mark.
class ReportTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ReportTreeModel(QObject* parent = nullptr);

    void SetData(ReportData data);
    // No rows and no columns, as before the first report.
    void Clear();
    ReportData& Data() { return data_; }
    const ReportData& Data() const { return data_; }
    // After the groups or their order changed in Data().
    void Reset();

    // 0 blank (event), 1 plus box (closed group), 2 minus box (open group).
    int ImageOf(const QModelIndex& index) const;
    void SetOpen(const QModelIndex& group, bool open);

    ReportRow RowOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const ReportRow& row) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QIcon BoxIcon(int image);

private:
    void RebuildRows();

    ReportData data_;
    bool hasColumns_ = false;
    std::vector<int> rowOfGroup_;  // group index -> top-level row, -1 when gone
    QIcon icons_[3];
};

}  // namespace corvane
