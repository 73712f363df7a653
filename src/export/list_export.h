#pragma once

#include <string>
#include <vector>

namespace corvane {

// Separator of a list export, chosen by the path: "," when it holds ".csv",
// a tab when it holds ".txt" (lower case, anywhere, folders included), both
// in that order when it holds both, nothing when it holds neither.
std::string ListExportSeparator(const std::string& path);

enum class ListExportStatus { Ok, CannotCreate, WriteFailed };

struct ListExportResult {
    ListExportStatus status = ListExportStatus::Ok;
    std::string error;  // strerror text when not Ok
};

// Writes the rows, top to bottom, one line each ending in CR LF, fields joined
// by the separator of the path. A field holding a separator byte, a quote or a
// line break is quoted (RFC 4180). An existing file is emptied first.
ListExportResult ExportListRows(const std::string& path,
                                const std::vector<std::vector<std::string>>& rows);

}  // namespace corvane
