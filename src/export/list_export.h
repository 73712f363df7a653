#pragma once

#include <functional>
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

// The same for long lists: fills `fields` with the texts of row `row`
// (0 .. rowCount-1), so no copy of the whole list is made.
using ListRowSource = std::function<void(size_t row, std::vector<std::string>& fields)>;
ListExportResult ExportListRows(const std::string& path, size_t rowCount,
                                const ListRowSource& rowAt);

// The rows Export Events writes: the selected rows in display order when
// more than one is selected, every row otherwise (one selected row is
// usually just where the user last clicked).
std::vector<size_t> RowsToExport(size_t rowCount, std::vector<size_t> selected);

}  // namespace corvane
