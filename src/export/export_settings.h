#pragma once

#include <string>

#include "config/settings.h"

namespace corvane {

// What the export page holds when Save is pressed.
struct ExportValues {
    bool textTab = false;  // "Export as Text file (Tab delimited)"
    bool textCsv = false;
    int textInterval = 0;  // 0: the box is empty (section off); the stored value stays
    std::string textFolder;
    bool dbServer = false;  // SQL server through an ODBC driver
    bool dbLocal = false;   // local SQLite file
    int dbInterval = 0;
    std::string dbLocation;
};

// Writes exportText, exportCsv, textExportInterval, textExportFolder,
// exportSql, exportAccess, dbExportInterval and dbLocation; nothing else.
void ApplyExport(const ExportValues& values, CCorvaneDoc& doc);

}  // namespace corvane
