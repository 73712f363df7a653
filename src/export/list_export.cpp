/*
 * Writes table rows to a delimited text file whose separator follows the path, and decides which
 * rows an export covers. The vector overload of ExportListRows feeds the streaming one through a
 * callback that copies each row. Lines build up in a buffer that is flushed every 64 KiB.
 */
#include "export/list_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "export/csv_field.h"
#include "platform/file_io.h"

namespace corvane {

using platform::WriteAll;

std::string ListExportSeparator(const std::string& path) {
    std::string sep;
    // Both checks run, so a path such as "a.csv.txt" gives a comma then a tab, and that two-byte
    // string goes between fields.
    if (path.find(".csv") != std::string::npos) sep += ',';
    if (path.find(".txt") != std::string::npos) sep += '\t';
    return sep;
}

ListExportResult ExportListRows(const std::string& path,
                                const std::vector<std::vector<std::string>>& rows) {
    return ExportListRows(path, rows.size(), [&rows](size_t row, std::vector<std::string>& fields) {
        fields = rows[row];
    });
}

ListExportResult ExportListRows(const std::string& path, size_t rowCount,
                                const ListRowSource& rowAt) {
    ListExportResult result;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        result.status = ListExportStatus::CannotCreate;
        result.error = std::strerror(errno);
        return result;
    }
    const std::string sep = ListExportSeparator(path);
    std::string buffer;
    bool ok = true;
    std::vector<std::string> row;
    for (size_t r = 0; r < rowCount; ++r) {
        row.clear();
        rowAt(r, row);
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0) buffer += sep;
            // The separator is passed so that a field holding any byte of it gets quoted.
            AppendCsvField(buffer, row[i], sep);
        }
        buffer += "\r\n";
        // Lines reach the file in chunks, so a failure keeps what was written.
        if (buffer.size() >= (1u << 16)) {
            if (!(ok = WriteAll(fd, buffer))) break;
            buffer.clear();
        }
    }
    if (ok) ok = WriteAll(fd, buffer);
    // Saved before close, which may change errno; a close failure replaces it only when every
    // write had succeeded.
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        result.status = ListExportStatus::WriteFailed;
        result.error = std::strerror(savedErrno);
    }
    return result;
}

std::vector<size_t> RowsToExport(size_t rowCount, std::vector<size_t> selected) {
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    while (!selected.empty() && selected.back() >= rowCount) selected.pop_back();
    if (selected.size() > 1) return selected;
    std::vector<size_t> all(rowCount);
    for (size_t i = 0; i < rowCount; ++i) all[i] = i;
    return all;
}

}  // namespace corvane
