/*
 * Qt combo boxes for the reports window: CPopupComboBox signals every close of its list, and
 * CReportFilterBox shows the log names of a LogFilter as check box items that toggle without
 * closing the list. filter_ holds the check marks; Refresh copies them into the model and into the
 * face text, which is painted instead of the current item. A mouse toggle needs a press and a
 * release on the same row, tracked in pressedRow_, which showPopup clears.
 */
#include "reports/ui/report_combo_boxes.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStylePainter>

namespace corvane {

void CReportFilterBox::showPopup() {
    // Clearing here stops a press left over from an earlier opening from pairing with the release
    // of the click that opens the list.
    pressedRow_ = -1;
    CPopupComboBox::showPopup();
}

void CPopupComboBox::hidePopup() {
    QComboBox::hidePopup();
    // The signal comes after the base class has hidden the list, and it comes whether or not an
    // item was chosen.
    emit popupClosed();
}

CReportFilterBox::CReportFilterBox(QWidget* parent) : CPopupComboBox(parent) {
    setModel(&model_);
    // Mouse events reach the viewport and key events reach the view, so both need the filter.
    view()->viewport()->installEventFilter(this);
    view()->installEventFilter(this);
}

void CReportFilterBox::ShowPlaceholder(const QString& text) {
    placeholder_ = true;
    // filter_ is left as it is; placeholder_ makes ToggleItem ignore clicks on this item.
    model_.clear();
    model_.appendRow(new QStandardItem(text));
    face_ = text;
    update();
}

void CReportFilterBox::SetLogs(std::vector<std::string> names) {
    placeholder_ = false;
    filter_.Reset(std::move(names));
    model_.clear();
    for (size_t i = 0; i < filter_.ItemCount(); ++i) {
        auto* item = new QStandardItem(QString::fromStdString(filter_.ItemText(i)));
        // The release is taken in eventFilter, so a check mark changes only when Refresh copies it
        // from filter_.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        model_.appendRow(item);
    }
    Refresh();
}

void CReportFilterBox::ToggleItem(int item) {
    // Rejects the -1 row of a click outside any item, and any click while the placeholder is
    // shown.
    if (placeholder_ || item < 0 || static_cast<size_t>(item) >= filter_.ItemCount()) return;
    filter_.Toggle(static_cast<size_t>(item));
    Refresh();
}

void CReportFilterBox::Refresh() {
    for (size_t i = 0; i < filter_.ItemCount(); ++i) {
        if (auto* item = model_.item(static_cast<int>(i))) {
            item->setCheckState(filter_.Checked(i) ? Qt::Checked : Qt::Unchecked);
        }
    }
    face_ = QString::fromStdString(filter_.Text());
    setToolTip(face_);
    update();
}

bool CReportFilterBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The row is -1 when the press lands outside every item.
        pressedRow_ = view()->indexAt(mouse->position().toPoint()).row();
    }
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // The release of the click that opened the list lands on it too; only
        // a click made inside the list toggles an item.
        auto* mouse = static_cast<QMouseEvent*>(event);
        QModelIndex index = view()->indexAt(mouse->position().toPoint());
        if (index.isValid() && index.row() == pressedRow_) ToggleItem(index.row());
        pressedRow_ = -1;
        // Consuming the release keeps QComboBox from treating it as a choice and closing the list.
        return true;  // the list stays open
    }
    if (watched == view() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space) {
            // Returning true keeps Space from also reaching the base class's own key handling.
            ToggleItem(view()->currentIndex().row());
            return true;
        }
    }
    return CPopupComboBox::eventFilter(watched, event);
}

void CReportFilterBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The face text replaces the current item's text, and no icon is drawn.
    option.currentText = face_;
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace corvane
