#include "export/file_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "export/csv_field.h"
#include "platform/file_io.h"
#include "platform/paths.h"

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

FileExportResult ExportToFile(const std::string& dataFolder, const std::string& folder,
                              ExportFileFormat format, const std::string& dateTimeFormat,
                              const std::atomic<bool>* cancel) {
    FileExportResult result;
    if (folder.empty()) {
        result.error = "no export folder set";
        return result;
    }
    std::string target =
        platform::JoinPath(folder, ExportFileName(format == ExportFileFormat::Csv));
    std::string temp = platform::JoinPath(folder, ".Corvane.export.XXXXXX");
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        result.error = "cannot create a file in " + folder + ": " + std::strerror(errno);
        return result;
    }
    // The new file takes over the old one's mode and group, so an administrator's
    // chmod or chgrp survives; a first export is readable like any new file.
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }

    ExportRowMaker maker(dateTimeFormat);
    ExportRow row;
    std::string buffer;
    buffer.reserve(1 << 20);
    bool written = true;
    bool complete = ForEachStoredLine(dataFolder, [&](std::string_view line) {
        maker.Make(line, row);
        AppendExportLine(buffer, format, row);
        ++result.rows;
        if (buffer.size() >= (1 << 20)) {
            written = WriteAll(fd, buffer);
            buffer.clear();
            if (!written || (cancel && cancel->load())) return false;
        }
        return true;
    });
    written = written && complete && WriteAll(fd, buffer) && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    bool cancelled = cancel && cancel->load();
    if (!written || cancelled || ::rename(temp.c_str(), target.c_str()) != 0) {
        if (!cancelled) result.error = "cannot write " + target + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace corvane
