/*
 * Finds the local database file that a connection text names and readies it before the driver
 * opens it. LocalDatabaseFile picks the DRIVER and DATABASE attributes and returns the database
 * only when the driver name contains "sqlite". PrepareLocalDatabaseFile either creates the file
 * exclusively or checks an existing one with lstat.
 */
#include "export/database_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "export/connection_text.h"
#include "platform/safe_file.h"

namespace corvane {

namespace {

// The value as the driver takes it: everything after "=", braces included
// (the SQLite driver does not remove them), so the file checked here is the
// file it opens.
std::string Value(const std::string& attribute) {
    // With no '=', find gives npos, npos + 1 wraps to 0, and the whole attribute is returned.
    return attribute.substr(attribute.find('=') + 1);
}

}  // namespace

std::string LocalDatabaseFile(const std::string& connectionText) {
    std::string driver, database;
    // A later DRIVER or DATABASE attribute overrides an earlier one.
    for (const std::string& attribute : SplitConnectionAttributes(connectionText)) {
        const std::string key = ConnectionAttributeKey(attribute);
        if (key == "DRIVER") driver = Value(attribute);
        if (key == "DATABASE") database = Value(attribute);
    }
    // The driver name is lowered so that "SQLite3" or "SQLITE" both match the substring test
    // below.
    for (char& c : driver) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return driver.find("sqlite") != std::string::npos ? database : std::string();
}

Result<void> PrepareLocalDatabaseFile(const std::string& path) {
    auto fail = [&](const std::string& why) -> Result<void> {
        return Fail("the database file " + path + " " + why);
    };
    const platform::SharedFileMode mode = platform::ExportFileMode();
    // O_EXCL with O_CREAT fails with EEXIST rather than opening an existing file, and O_NOFOLLOW
    // refuses a final link, so a descriptor here always means a newly made file.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode.mode);
    if (fd >= 0) {
        platform::ApplyFileMode(fd, mode);
        ::close(fd);
        return {};
    }
    // Only EEXIST goes on to the checks below; errno is read before any other call can change it.
    if (errno != EEXIST) return fail(std::string("cannot be made: ") + std::strerror(errno));
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return fail(std::string("cannot be read: ") + std::strerror(errno));
    if (S_ISLNK(st.st_mode)) return fail("is a symbolic link; it is not opened");
    if (!S_ISREG(st.st_mode)) return fail("is not a regular file; it is not opened");
    // A link count above one means another name points at the same inode.
    if (st.st_nlink > 1) return fail("has more than one name; it is not opened");
    return {};
}

}  // namespace corvane
