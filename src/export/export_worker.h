#pragma once

#include <atomic>
#include <string>

#include "config/settings.h"

namespace corvane {

// What one export run needs, copied out of the settings when it starts.
struct ExportJob {
    bool fileExport = false;
    bool databaseExport = false;
    std::string dataFolder;
    std::string dateTimeFormat;
    bool exportCsv = false;  // CSV wins when both file formats are set
    std::string textExportFolder;
    std::string dbLocation;
    std::string table = "Corvane";

    static ExportJob ForFile(const std::string& dataFolder, const CCorvaneDoc& settings);
    static ExportJob ForDatabase(const std::string& dataFolder, const CCorvaneDoc& settings);
};

// One export run on its own thread, at low CPU and I/O priority. Reports
// nothing: a failed run leaves the previous export as it was.
class CSyslogThreadExport {
public:
    static void Run(const ExportJob& job, const std::atomic<bool>* cancel);
};

}  // namespace corvane
