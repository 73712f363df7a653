/*
 * Adapts a ReportData into a two-level Qt item model: top-level rows are groups in the sequence
 * given by data_.order(), and the rows under a group are its members. An index's internal id is 0
 * for a group row and group number plus one for a member row, so parent() and RowOf() recover the
 * group without pointers. rowOfGroup_ is the inverse of order() and is rebuilt inside a model
 * reset by SetData, Clear and Reset whenever the groups or their order change. The column count is
 * 4 after SetData and 0 after Clear.
 */
#include "reports/ui/report_tree_model.h"

#include <QPixmap>

#include "common/ui/pictures.h"

namespace corvane {

// Any image other than 1 or 2 gives a transparent 15x15 pixmap, so event rows reserve the same
// icon width as group rows.
QIcon ReportTreeModel::BoxIcon(int image) {
    if (image == 1) return pictures::PlusBox();
    if (image == 2) return pictures::MinusBox();
    QPixmap blank(15, 15);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

ReportTreeModel::ReportTreeModel(QObject* parent) : QAbstractItemModel(parent) {
    // Built once; icons_ is indexed by ImageOf's result, 0 to 2.
    for (int i = 0; i < 3; ++i) icons_[i] = BoxIcon(i);
}

void ReportTreeModel::SetData(ReportData data) {
    beginResetModel();
    data_ = std::move(data);
    // Columns appear even when the new data has no groups, so the headers show.
    hasColumns_ = true;
    RebuildRows();
    endResetModel();
}

void ReportTreeModel::Clear() {
    beginResetModel();
    data_ = ReportData();
    hasColumns_ = false;
    RebuildRows();
    endResetModel();
}

void ReportTreeModel::Reset() {
    beginResetModel();
    RebuildRows();
    endResetModel();
}

void ReportTreeModel::RebuildRows() {
    // Groups missing from order() keep -1, which IndexOf treats as gone; e.g. groupCount 3 and
    // order {2,0} give {1,-1,0}.
    rowOfGroup_.assign(data_.groupCount(), -1);
    for (size_t i = 0; i < data_.order().size(); ++i)
        rowOfGroup_[data_.order()[i]] = static_cast<int>(i);
}

ReportRow ReportTreeModel::RowOf(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    // A group row maps through order(); event -1 marks it as a group. at() throws on a row past
    // the end.
    if (index.internalId() == 0) return {data_.order().at(static_cast<size_t>(index.row())), -1};
    // A member row's id minus one is its group, and its row is the position in that group's
    // members.
    uint32_t g = static_cast<uint32_t>(index.internalId() - 1);
    return {g, data_.group(g).members.at(static_cast<size_t>(index.row()))};
}

QModelIndex ReportTreeModel::IndexOf(const ReportRow& row) const {
    if (row.group >= rowOfGroup_.size() || rowOfGroup_[row.group] < 0) return {};
    QModelIndex group = index(rowOfGroup_[row.group], 0);
    if (row.isGroup()) return group;
    const auto& members = data_.group(row.group).members;
    // Linear search; an event that is not in this group gives an invalid index.
    auto it = std::find(members.begin(), members.end(), static_cast<uint32_t>(row.event));
    if (it == members.end()) return {};
    return index(static_cast<int>(it - members.begin()), 0, group);
}

int ReportTreeModel::ImageOf(const QModelIndex& index) const {
    // Only top-level rows carry a box; invalid and member indexes give 0, the blank.
    if (!index.isValid() || index.internalId() != 0) return 0;
    return data_.group(RowOf(index).group).open ? 2 : 1;
}

void ReportTreeModel::SetOpen(const QModelIndex& group, bool open) {
    if (!group.isValid() || group.internalId() != 0) return;
    auto& g = data_.group(RowOf(group).group);
    // Unchanged marks emit nothing; otherwise only the decoration is redrawn, because expansion
    // itself belongs to the view.
    if (g.open == open) return;
    g.open = open;
    emit dataChanged(group, group, {Qt::DecorationRole});
}

QModelIndex ReportTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Four columns are accepted whatever hasColumns_ says.
    if (row < 0 || column < 0 || column >= 4) return {};
    if (!parent.isValid()) {
        if (static_cast<size_t>(row) >= data_.order().size()) return {};
        return createIndex(row, column, quintptr(0));
    }
    // Members have no children, which keeps the tree at two levels.
    if (parent.internalId() != 0) return {};
    uint32_t g = data_.order().at(static_cast<size_t>(parent.row()));
    if (static_cast<size_t>(row) >= data_.group(g).members.size()) return {};
    // Plus one keeps id 0 for groups; e.g. members of group 4 carry id 5.
    return createIndex(row, column, quintptr(g) + 1);
}

QModelIndex ReportTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) return {};
    uint32_t g = static_cast<uint32_t>(child.internalId() - 1);
    // Depends on rowOfGroup_ being current; at() throws for a group past the table.
    return createIndex(rowOfGroup_.at(g), 0, quintptr(0));
}

int ReportTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(data_.order().size());
    // Only column 0 of a group has children, as tree views expect.
    if (parent.internalId() != 0 || parent.column() != 0) return 0;
    return static_cast<int>(
        data_.group(data_.order().at(static_cast<size_t>(parent.row()))).members.size());
}

int ReportTreeModel::columnCount(const QModelIndex&) const {
    return hasColumns_ ? 4 : 0;
}

QVariant ReportTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        if (index.internalId() == 0) {
            if (index.column() != 0) return {};
            // The count is shown only; exports and prints take the key alone.
            const ReportData::Group& group = data_.group(RowOf(index).group);
            // E.g. key "host1" with 3 members shows "host1  (3)".
            return QString::fromStdString(group.key) +
                   QString("  (%1)").arg(static_cast<qulonglong>(group.members.size()));
        }
        // Member text skips column 0, where the box of the group sits; ChildTexts is indexed by
        // column.
        if (index.column() == 0) return {};
        auto texts = data_.ChildTexts(static_cast<uint32_t>(RowOf(index).event));
        return QString::fromStdString(texts[static_cast<size_t>(index.column())]);
    }
    if (role == Qt::DecorationRole && index.column() == 0) return icons_[ImageOf(index)];
    return {};
}

QVariant ReportTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 4)
        return {};
    // Header texts depend on the report kind; section is already limited to 0..3.
    return QString(ReportHeaders(data_.kind())[static_cast<size_t>(section)]);
}

}  // namespace corvane
