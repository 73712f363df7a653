#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace corvane::platform {

namespace {

std::string Reason(int err) {
    return std::strerror(err);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool ReadRegularFile(const std::string& path, std::string& bytes, int& err, std::string* why) {
    err = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        err = errno;
        if (why) *why = Reason(err);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (why) *why = "it is not a regular file";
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
            if (why) *why = Reason(err);
            return false;
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool PublishFile(const std::string& path, std::string_view bytes, bool replace, bool* existed,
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
    // Settings files hold passwords: only the owner and the data folder's group read them.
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

}  // namespace corvane::platform
