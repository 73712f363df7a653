#pragma once

#include <QMessageBox>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "monitor/event_sort.h"

class QLabel;
class QPushButton;
class QTableView;

namespace corvane {

class CCorvaneApp;
class EventsModel;
enum class Command;

// The "Scan" page: the live events list with sort, details, delete, export
// and the test datagram.
class CSyslogScanDlg : public QWidget {
    Q_OBJECT
public:
    using Navigator = std::function<void(Command)>;
    // Answers a message box; tests replace it.
    using Prompt = std::function<QMessageBox::StandardButton(QMessageBox::Icon, const QString&)>;

    CSyslogScanDlg(CCorvaneApp& app, EventsModel& events, Navigator navigate,
                   QWidget* parent = nullptr);

    QTableView* List() const { return list_; }
    void SetPrompt(Prompt prompt) { prompt_ = std::move(prompt); }

    // Column click: reverses the shared direction and sorts by the column.
    void SortBy(int column);
    void DeleteEvents();
    void ExportEvents();
    // Writes the rows of RowsForExport, top to bottom, as Export Events does
    // after its dialog.
    bool ExportTo(const QString& path);
    void TestSyslog();
    void ShowDetails(int row);

    // The four shown texts of every row, top to bottom.
    std::vector<std::vector<std::string>> ShownRows() const;
    // The selected rows when more than one is selected, else every row.
    std::vector<std::vector<std::string>> RowsForExport() const;

    // Widens the Date column to the current format's longest text.
    void FitDateColumn();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    QMessageBox::StandardButton Ask(QMessageBox::Icon icon, const QString& text);
    std::vector<int> SelectedRowsDescending() const;

    CCorvaneApp& app_;
    EventsModel& events_;
    Navigator navigate_;
    Prompt prompt_;
    EventSortState sort_;
    QTableView* list_;
    QWidget* band_;
};

}  // namespace corvane
