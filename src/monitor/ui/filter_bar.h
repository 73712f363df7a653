#pragma once

#include <QComboBox>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "monitor/event_query.h"

class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTimer;

namespace corvane {

// A host box whose drop-down lists the senders of the moment.
class HostChooser : public QComboBox {
    Q_OBJECT
public:
    using Source = std::function<std::vector<std::string>()>;
    HostChooser(Source source, QWidget* parent);
    void showPopup() override;
    void Refill();

private:
    Source source_;
};

// The search and filter line above the events list: text (plain or regular
// expression), severity, facility, host and time range, and Clear. It only
// collects the choices; the model does the filtering.
class EventFilterBar : public QWidget {
    Q_OBJECT
public:
    EventFilterBar(HostChooser::Source hosts, QWidget* parent = nullptr);

    EventQuery Query() const;
    // Shows a query the model refused (or accepted) beside the text box.
    void SetError(const QString& error);

    void FocusText();
    void Clear();
    void SetHost(const QString& host);
    // Facility and exactly the severity class of a priority text.
    void SetPriority(const QString& priority);

signals:
    // The choices changed; several changes in one turn of the event loop
    // give one signal.
    void queryChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Changed();
    void RangeChosen();

    QLineEdit* text_;
    QToolButton* regex_;
    QComboBox* severity_;
    QComboBox* facility_;
    HostChooser* host_;
    QComboBox* range_;
    QDateTimeEdit* from_;
    QDateTimeEdit* to_;
    QPushButton* clear_;
    QTimer* coalesce_;
    bool quiet_ = false;
};

}  // namespace corvane
