#include "export/export_settings.h"

#include <algorithm>

namespace corvane {

void ApplyExport(const ExportValues& v, CCorvaneDoc& doc) {
    doc.exportText = v.textTab ? 1 : 0;
    doc.exportCsv = v.textCsv ? 1 : 0;
    if (v.textInterval > 0) doc.textExportInterval = v.textInterval;
    doc.textExportFolder = v.textFolder;
    doc.exportSql = v.dbServer ? 1 : 0;
    doc.exportAccess = v.dbLocal ? 1 : 0;
    if (v.dbInterval > 0) doc.dbExportInterval = v.dbInterval;
    doc.dbLocation = v.dbLocation;
}

std::string FixIntervalText(const std::string& text) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return text;
    }
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '0'; }) ? "1" : text;
}

}  // namespace corvane
