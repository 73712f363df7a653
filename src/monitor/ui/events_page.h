#pragma once

#include <QMessageBox>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "common/ui/message_box.h"
#include "monitor/event_sort.h"

class QLabel;
class QMenu;
class QTabWidget;
class QPushButton;
class QTableView;
class QToolButton;

namespace corvane {

class CCorvaneApp;
class CHostsView;
class CStatsView;
class EventFilterBar;
class EventsModel;
enum class Command;

// The "Scan" page: the live events list with search and filters, sort,
// details, delete, export and the test datagram. New rows never move what
// the reader looks at: while the list is scrolled, has a selection or the
// pointer is over it, rows arriving on top go in above the view.
class CSyslogScanDlg : public QWidget {
    Q_OBJECT
public:
    using Navigator = std::function<void(Command)>;
    // Answers a message box; tests replace it.
    using Prompt = PagePrompt;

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

    EventFilterBar* FilterBar() const { return filterBar_; }
    QTabWidget* Tabs() const { return tabs_; }
    CHostsView* Hosts() const { return hosts_; }
    CStatsView* Statistics() const { return stats_; }
    // The selected rows as tab-separated text with a header, top to bottom.
    QString SelectedRowsText() const;
    void CopySelection();
    // The menu of a row: copy, copy message, details, filter by host or
    // priority, delete. The caller owns it.
    QMenu* RowMenu(int row);
    void SetPaused(bool paused);
    QString StatusText() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMessageBox::StandardButton Ask(QMessageBox::Icon icon, const QString& text);
    std::vector<int> SelectedRowsDescending() const;
    void ApplyFilter();
    void UpdateStatus();
    bool ReaderIsAway() const;
    void KeepViewOnInsert(int first, int last);
    void KeepViewOnRemove(int first, int last);
    void ShowNewAbove();

    CCorvaneApp& app_;
    EventsModel& events_;
    Navigator navigate_;
    Prompt prompt_;
    EventSortState sort_;
    EventFilterBar* filterBar_;
    QTabWidget* tabs_;
    CHostsView* hosts_;
    CStatsView* stats_;
    QTableView* list_;
    QLabel* status_;
    QToolButton* newAbove_;
    QPushButton* pause_;
    QWidget* band_;
    bool holdView_ = false;  // decided before rows go in, applied after
    int scrollBefore_ = 0;
    int newAboveCount_ = 0;
};

}  // namespace corvane
