#pragma once

#include <QMessageBox>
#include <QWidget>
#include <functional>
#include <string>

#include "base/result.h"
#include "common/ui/message_box.h"
#include "engine/event_deletion.h"
#include "reports/report_loader.h"

class QLabel;
class QPrinter;
class QPushButton;
class QTreeView;

namespace corvane {

class CPopupComboBox;
class CReportFilterBox;
class ReportTreeModel;

// What the reports page needs from the window.
struct ReportsPageContext {
    std::string dataFolder;
    // The current display pattern of dates.
    std::function<std::string()> dateFormat;
    // Told about every stored event a deletion removed (counters, events list).
    IStoredEventsListener* deletions = nullptr;
};

// The Reports page: pick a correlation report and the logs it covers, load it
// behind "Please Wait...", open groups, delete, export and print results.
class CSyslogReportsDlg : public QWidget {
    Q_OBJECT
public:
    explicit CSyslogReportsDlg(ReportsPageContext context, QWidget* parent = nullptr);
    ~CSyslogReportsDlg() override;

    // Message boxes go through here; tests answer them.
    using Prompt = PagePrompt;
    void SetPrompt(Prompt prompt) { prompt_ = std::move(prompt); }
    // Pause after "100% report loaded..." before the dialog closes.
    void SetFinishPause(int ms) { finishPauseMs_ = ms; }

    // Commands, also reachable from the buttons.
    void DisplayReport();
    void DeleteResults();
    void ExportResults();
    void PrintResults();

    // Fills the lists as when the page is shown.
    void RefreshChoices();
    // Writes the rows to the file, as Export Results does after its dialog.
    bool ExportTo(const QString& path);
    // Writes CorvaneReport.htm; gives its path.
    Result<QString> WriteHtml();
    // The HTML of the shown rows with the given report date.
    std::string ResultsHtml(const std::string& reportDate) const;
    // Prints the report to a PDF file instead of the printer.
    bool PrintToPdf(const QString& pdfPath);

    // Group open and close, and the column-0 sort, as the mouse does them.
    void ToggleGroup(const QModelIndex& index);
    void SortByKey();
    // Opens the details of a child row.
    void ShowDetails(const QModelIndex& index);

    ReportTreeModel* Model() const { return model_; }
    QTreeView* Results() const { return results_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateDisplayButton();
    void SetColumnWidths();
    void ReopenGroups();
    bool RenderHtml(const QString& htmlPath, QPrinter& printer);
    std::vector<std::vector<std::string>> ShownRows() const;
    QMessageBox::StandardButton Ask(QMessageBox::Icon icon, const QString& text);

    ReportsPageContext context_;
    Prompt prompt_;
    int finishPauseMs_ = 1000;
    bool sortAscending_ = true;
    std::vector<std::string> coveredLogs_;  // the logs the shown report read

    CPopupComboBox* nameBox_;
    CReportFilterBox* filterBox_;
    QPushButton* display_;
    QPushButton* delete_;
    QPushButton* export_;
    QPushButton* print_;
    QTreeView* results_;
    ReportTreeModel* model_;
};

}  // namespace corvane
