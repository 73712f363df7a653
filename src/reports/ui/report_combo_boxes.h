#pragma once

#include <QComboBox>
#include <QStandardItemModel>

#include "reports/log_filter.h"

namespace corvane {

// A drop-down list that says when its list closes, chosen or not.
class CPopupComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void hidePopup() override;

signals:
    void popupClosed();
};

// The report filter box: a check box in front of every item; a click toggles
// the mark and leaves the list open. The closed face shows the filter's text
// ("All Logs", "Multiple Logs", one name or nothing) instead of an item.
class CReportFilterBox : public CPopupComboBox {
    Q_OBJECT
public:
    explicit CReportFilterBox(QWidget* parent = nullptr);

    // The single item shown before the logs are listed.
    void ShowPlaceholder(const QString& text);
    void SetLogs(std::vector<std::string> names);
    // Same as a click on the item in the open list.
    void ToggleItem(int item);

    const LogFilter& Filter() const { return filter_; }
    QString FaceText() const { return face_; }
    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void Refresh();

    QStandardItemModel model_;
    LogFilter filter_;
    QString face_;
    bool placeholder_ = false;
    int pressedRow_ = -1;  // the item a press inside the open list landed on
};

}  // namespace corvane
