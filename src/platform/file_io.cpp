/*
 * Low-level file helpers: writing a whole buffer to a descriptor, reading a regular file without
 * following a link, and publishing new contents through a ReplacementFile so they appear in one
 * step. PublishFile creates the replacement, writes it with WriteAll and optionally fsyncs it. It
 * then commits it and syncs the folder so the new name lasts too.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/paths.h"
#include "platform/safe_file.h"

namespace corvane::platform {

namespace {

std::string Reason(int err) {
    return std::strerror(err);
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A short write returns the count written; remove_prefix drops those bytes and the loop
        // sends the rest.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool ReadRegularFile(const std::string& path, std::string& bytes, int& err, std::string* why) {
    err = 0;
    // Never through a link: a group member must not make the service read
    // another file as its settings.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        err = errno;
        if (why) *why = Reason(err);
        return false;
    }
    // O_NONBLOCK keeps the open from hanging on a FIFO, and fstat then turns away anything that is
    // not a regular file.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (why) *why = "it is not a regular file";
        return false;
    }
    bytes.clear();
    // The size is only a hint. The loop reads until end of file, so a file that grows or shrinks
    // meanwhile is still read to its end.
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            ::close(fd);
            if (why) *why = Reason(err);
            return false;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

Result<void> PublishFile(const std::string& path, std::string_view bytes, bool replace,
                         bool* existed, const PublishOptions& options) {
    // The new file has no name until it is complete (or a locked temporary
    // one), so a crash leaves no copy of the passwords behind.
    ReplacementFile file;
    if (auto created = file.Create(path, options.mode); !created) return created;
    const bool sync = options.durability == Durability::kFileAndFolder;
    // A write or sync failure returns before Commit, so the file at path is not replaced.
    if (!WriteAll(file.fd(), bytes) || (sync && ::fsync(file.fd()) != 0)) {
        return Fail("cannot write " + path + ": " + Reason(errno));
    }
    if (auto committed = file.Commit(replace, existed); !committed) return committed;
    // The folder sync makes the new name survive a crash, not just the file's bytes.
    if (sync) SyncFolderOf(path);
    return {};
}

void SyncFolderOf(const std::string& path) {
    // Errors are ignored: a folder that cannot be opened or synced leaves the timing to the
    // kernel.
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace corvane::platform
