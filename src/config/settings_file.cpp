#include "config/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "config/archive_settings.h"
#include "platform/file_io.h"
#include "platform/paths.h"

namespace corvane {

using platform::WriteAll;

namespace {

std::string Reason(int err) {
    return std::strerror(err);
}

// Reads the whole file. On failure `err` holds the errno, or 0 with `error`
// set when the path is no regular file.
bool ReadWholeFile(const std::string& path, std::string& bytes, int& err, std::string* error) {
    err = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        err = errno;
        if (error) *error = Reason(err);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) *error = "it is not a regular file";
        return false;
    }
    bytes.clear();
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            ::close(fd);
            if (error) *error = Reason(err);
            return false;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes a temporary file beside `path`, syncs it and renames it into place,
// so readers see the old file or the new one, never a part. With `replace`
// false an existing file wins and `existed` is set.
bool PublishFile(const std::string& path, const std::string& bytes, bool replace, bool* existed,
                 std::string* error) {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = "cannot create a temporary file beside " + path + ": " + Reason(errno);
        return false;
    }
    auto fail = [&](const std::string& what, int err) {
        ::unlink(temp.c_str());
        if (error) *error = what + " " + path + ": " + Reason(err);
        return false;
    };
    // Passwords are in the file: only the owner and the data folder's group read it.
    if (::fchmod(fd, 0660) != 0 || !WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return fail("cannot write", err);
    }
    if (::close(fd) != 0) return fail("cannot write", errno);
    if (replace) {
        if (::rename(temp.c_str(), path.c_str()) != 0) return fail("cannot replace", errno);
    } else if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        const int err = errno;
        if (err == EEXIST) {
            ::unlink(temp.c_str());
            if (existed) *existed = true;
            return false;
        }
        // A file system without the no-replace form: the short race is harmless,
        // both writers hold the defaults.
        if ((err != EINVAL && err != ENOSYS) || ::rename(temp.c_str(), path.c_str()) != 0) {
            return fail("cannot create", err);
        }
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// The fields a new settings file starts with; the rest keep their value.
void SetFileDefaults(CCorvaneDoc& doc) {
    const CCorvaneDoc defaults;
    doc.hostsDisplay = defaults.hostsDisplay;
    doc.severityLevel = defaults.severityLevel;
    doc.removalAge = defaults.removalAge;
    doc.removalUnit = defaults.removalUnit;
    doc.popupSeconds = defaults.popupSeconds;
    doc.smtpPort = defaults.smtpPort;
    doc.smtpTimeout = defaults.smtpTimeout;
    doc.mailBody = defaults.mailBody;
    doc.mailSubject = defaults.mailSubject;
    doc.exportSql = defaults.exportSql;
    doc.exportCsv = defaults.exportCsv;
    doc.exportText = defaults.exportText;
    doc.exportAccess = defaults.exportAccess;
    doc.dbExportInterval = defaults.dbExportInterval;
    doc.textExportInterval = defaults.textExportInterval;
}

}  // namespace

bool ReadSettingsFile(const std::string& path, CCorvaneDoc& doc, std::string* error) {
    std::string bytes;
    int err = 0;
    if (!ReadWholeFile(path, bytes, err, error)) return false;
    return ReadSettingsArchive(bytes, doc, error);
}

bool WriteSettingsFile(const std::string& path, const CCorvaneDoc& doc, std::string* error) {
    return PublishFile(path, WriteSettingsArchive(doc), true, nullptr, error);
}

bool SaveSettings(const std::string& dataFolder, const CCorvaneDoc& doc, std::string* error) {
    return WriteSettingsFile(platform::JoinPath(dataFolder, kSettingsFileName), doc, error);
}

bool OnNewDocument(const std::string& dataFolder, CCorvaneDoc& doc, std::string* error) {
    const std::string path = platform::JoinPath(dataFolder, kSettingsFileName);
    doc.settingsVersion = CORVANE_VERSION;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string bytes, why;
        int err = 0;
        if (ReadWholeFile(path, bytes, err, &why)) {
            if (ReadSettingsArchive(bytes, doc, &why)) return true;
            if (error)
                *error = "cannot read settings file " + path + ": " + why +
                         "; the file is left as it is";
            return false;
        }
        // Only a missing file is made anew; one that exists but cannot be read
        // keeps the user's settings for them to repair.
        if (err != ENOENT) {
            if (error) *error = "cannot open settings file " + path + ": " + why;
            return false;
        }
        CCorvaneDoc fresh = doc;
        SetFileDefaults(fresh);
        bool existed = false;
        if (PublishFile(path, WriteSettingsArchive(fresh), false, &existed, &why)) {
            doc = std::move(fresh);
            return true;
        }
        if (!existed) {
            if (error) *error = why;
            return false;
        }
        // Another process created the file meanwhile: read theirs.
    }
    if (error) *error = "settings file " + path + " keeps vanishing";
    return false;
}

}  // namespace corvane
