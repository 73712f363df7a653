#pragma once

#include <stdlib.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/ui/corvane_view.h"
#include "engine/log_line.h"
#include "host/app.h"
#include "monitor/ui/events_model.h"
#include "monitor/ui/events_page.h"
#include "support/files.h"
#include "support/qt_app.h"

// Readable failures for texts of widgets.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// A Scan page over its own data folder, shared by the page's tests.
namespace corvane::scantest {

namespace fs = std::filesystem;

using testing::EnsureApp;

using testing::ReadFile;

// A page over its own data folder, with every message box answered by `answer`.
struct Fixture {
    testing::TempDir folder{"corvane_scan"};
    fs::path dir = folder.path();
    CCorvaneApp app;
    EventsModel model{app};
    std::vector<Command> navigated;
    std::vector<QString> asked;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    CSyslogScanDlg page{app, model, [this](Command c) { navigated.push_back(c); }};

    explicit Fixture(const std::string& dateFormat = "%Y-%m-%d %H:%M:%S") {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        app.dataFolder = dir.string();
        CCorvaneDoc doc;
        doc.dateTimeFormat = dateFormat;
        app.settings.Replace(doc);
        page.SetPrompt([this](QMessageBox::Icon, const QString& text) {
            asked.push_back(text);
            return answer;
        });
        page.resize(800, 500);
    }

    // Stores the lines in one log file and shows them as the start-up load does (first line
    // lowest).
    void Store(const std::string& file, const std::vector<EventRecord>& events) {
        std::string bytes;
        for (const auto& ev : events) bytes += FormatLogLine(ev);
        std::ofstream(dir / file, std::ios::binary | std::ios::app) << bytes;
        model.BeginBulkLoad();
        for (const auto& ev : events) {
            model.Rows().PushTop(ev);
            app.severityCounts[static_cast<int>(ClassifySeverity(ev.priority))]++;
        }
        model.EndBulkLoad();
    }
    void Select(std::initializer_list<int> rows) {
        auto* sel = page.List()->selectionModel();
        sel->clearSelection();
        for (int r : rows)
            sel->select(model.index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QString Cell(int row, int column) {
        return model.data(model.index(row, column), Qt::DisplayRole).toString();
    }
    int Count(SeverityClass c) { return app.severityCounts[static_cast<int>(c)].load(); }
};

}  // namespace corvane::scantest
