/*
 * Copies the export page's values into the settings: an interval of zero or less keeps the stored
 * one, and checkboxes become 1 or 0.
 */
#include "export/export_settings.h"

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

}  // namespace corvane
