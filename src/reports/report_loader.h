#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "reports/report_data.h"

namespace corvane {

struct ReportRequest {
    ReportKind kind = ReportKind::Host;
    std::string dataFolder;
    // Names of the checked log files ("2024-05-01.log"), compared exactly.
    std::vector<std::string> selectedLogs;
    std::string dateFormat;
};

// Names ("2024-05-01.log") of every "*.log" file in the folder, sorted.
std::vector<std::string> LogNames(const std::string& folder);

// Called with the loaded share in percent, each time it grows.
using ReportProgress = std::function<void(int percent)>;

// Reads the selected log files of the data folder and groups their events.
// The progress range is the size of every "*.log" file in the folder, read
// or not, so a log created since the choice was offered keeps the share
// below 100 until the end. `stop` is tested before each line; once set, the
// remaining lines and files are skipped and what was found so far is kept.
// The last call of `progress` is always 100.
ReportData LoadReport(const ReportRequest& request, const std::atomic<bool>& stop,
                      const ReportProgress& progress);

}  // namespace corvane
