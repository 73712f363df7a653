#include "export/file_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "export/csv_field.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

namespace corvane {

using platform::WriteAll;
std::string ExportFileName(bool exportCsv) {
    return exportCsv ? "Corvane.csv" : "Corvane.txt";
}

void AppendExportLine(std::string& out, ExportFileFormat format, const ExportRow& row) {
    const std::string* fields[4] = {&row.occurrence, &row.priority, &row.host, &row.message};
    for (int i = 0; i < 4; ++i) {
        if (format == ExportFileFormat::Csv) {
            if (i > 0) out += ',';
            // Most fields need no quotes; one scan settles that cheaply.
            const std::string& f = *fields[i];
            bool plain = true;
            for (char c : f) {
                if (c == ',' || c == '"' || c == '\r' || c == '\n') {
                    plain = false;
                    break;
                }
            }
            if (plain) {
                out += f;
            } else {
                AppendCsvField(out, f, ",");
            }
        } else {
            if (i > 0) out += '\t';
            out += *fields[i];
        }
    }
    out += "\r\n";
}

Result<size_t> ExportToFile(const std::string& dataFolder, const std::string& folder,
                            ExportFileFormat format, const std::string& dateTimeFormat,
                            const std::atomic<bool>* cancel) {
    if (folder.empty()) return Fail("no export folder set");
    const std::string name = ExportFileName(format == ExportFileFormat::Csv);
    const std::string target = platform::JoinPath(folder, name);
    // Copies a crash left here; only names of our own, the folder is the user's.
    platform::RemoveStaleTemporaryFiles(folder,
                                        {"Corvane.txt.tmp", "Corvane.csv.tmp", ".Corvane.export."});
    // An earlier export of ours keeps the mode and group an administrator gave
    // it. Anything else there (a link planted by someone who may write the
    // folder, another user's file) lends nothing: the new file gets the
    // export mode, and the rename replaces the name, never a link's target.
    platform::SharedFileMode mode = platform::ExportFileMode();
    struct stat old {};
    if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) && old.st_nlink == 1 &&
        old.st_uid == ::geteuid()) {
        mode = {old.st_mode & 0666, old.st_gid};
    }
    platform::ReplacementFile file;
    if (auto created = file.Create(target, mode.mode); !created) return Fail(created.error());
    platform::ApplyFileMode(file.fd(), mode);
    const int fd = file.fd();

    size_t rows = 0;
    ExportRowMaker maker(dateTimeFormat);
    ExportRow row;
    std::string buffer;
    buffer.reserve(1 << 20);
    bool written = true;
    bool complete = ForEachStoredLine(dataFolder, [&](std::string_view line) {
        maker.Make(line, row);
        AppendExportLine(buffer, format, row);
        ++rows;
        if (buffer.size() >= (1 << 20)) {
            written = WriteAll(fd, buffer);
            buffer.clear();
            if (!written || (cancel && cancel->load())) return false;
        }
        return true;
    });
    written = written && complete && WriteAll(fd, buffer) && ::fsync(fd) == 0;
    if (cancel && cancel->load()) return Fail("the export was cancelled");  // the old file stays
    if (!written) return Fail("cannot write " + target + ": " + std::strerror(errno));
    if (auto committed = file.Commit(); !committed) return Fail(committed.error());
    return rows;
}

}  // namespace corvane
