#pragma once

#include <QDialog>

class QAbstractItemView;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

namespace corvane {

class EventsModel;

// Parts shared by the event dialogs of the monitor and of the reports.
QLineEdit* ReadOnlyField(const char* name, QWidget* parent);
// Puts `tabs` over the dialog's "eventButtons" OK/Cancel row.
void LayOutEventDialog(QDialog* dialog, QTabWidget* tabs);

// "Event Properties" with the single page "Event" for one row of the events
// list, with previous/next arrows. It keeps the row index, not the event:
// rows the monitor inserts on top while it is open shift what it shows.
class CSyslogScanEvent : public QDialog {
    Q_OBJECT
public:
    CSyslogScanEvent(EventsModel& model, QAbstractItemView* list, int row,
                     QWidget* parent = nullptr);

    int Row() const { return row_; }
    void ShowPrevious() { Step(-1); }
    void ShowNext() { Step(+1); }

private:
    void Step(int delta);
    void Fill();

    EventsModel& model_;
    QAbstractItemView* list_;
    int row_;
    QLineEdit* date_;
    QLineEdit* priority_;
    QLineEdit* host_;
    QPlainTextEdit* message_;
    QToolButton* previous_;
    QToolButton* next_;
};

}  // namespace corvane
