#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "base/result.h"
#include "export/export_row.h"

namespace corvane {

enum class ExportFileFormat { Text, Csv };

// "Corvane.csv" when CSV is set (it wins when both are), else "Corvane.txt".
std::string ExportFileName(bool exportCsv);

// One export line with its CR LF. Text: fields joined by a tab as they are.
// CSV: joined by commas, a field quoted (RFC 4180) only when it holds a comma,
// a double quote or a line break, so plain rows stay unquoted.
void AppendExportLine(std::string& out, ExportFileFormat format, const ExportRow& row);

// Writes every stored event of the data folder to `folder`/Corvane.txt or
// Corvane.csv: into a temporary file in that folder, renamed over the old
// export when complete, so readers see the old file or the new one, never a
// part. Gives the number of rows written; fails, leaving the old file, when
// anything fails or `cancel` is set meanwhile.
Result<size_t> ExportToFile(const std::string& dataFolder, const std::string& folder,
                            ExportFileFormat format, const std::string& dateTimeFormat,
                            const std::atomic<bool>* cancel = nullptr);

}  // namespace corvane
