#include "engine/log_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_io.h"

namespace corvane::logstore {

using platform::WriteAll;
namespace {

bool SameFile(int fd, const std::string& path);
bool LockWait(int fd, int op);

class LockedFile {
public:
    ~LockedFile() { Close(); }
    // Opens and locks; retries while a rewrite swaps the file under us.
    bool Open(const std::string& path, int flags, int lockOp) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0660);
            if (fd_ < 0) return false;
            if (!LockWait(fd_, lockOp)) {
                Close();
                return false;
            }
            if (SameFile(fd_, path)) return true;
            Close();
            if (!(flags & O_CREAT) && ::access(path.c_str(), F_OK) != 0) return false;
        }
        return false;
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd() const { return fd_; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

bool SameFile(int fd, const std::string& path) {
    struct stat byFd {
    }, byPath{};
    return ::fstat(fd, &byFd) == 0 && ::stat(path.c_str(), &byPath) == 0 &&
           byFd.st_ino == byPath.st_ino && byFd.st_dev == byPath.st_dev;
}

bool LockWait(int fd, int op) {
    while (::flock(fd, op) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// A new file is shared with the data folder's group whatever the umask.
void ShareNewFile(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size == 0 && st.st_uid == ::geteuid() &&
        (st.st_mode & 0660) != 0660) {
        ::fchmod(fd, 0660);
    }
}

bool ReadFd(int fd, std::string& out) {
    out.clear();
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        out.append(buf, static_cast<size_t>(n));
    }
}

}  // namespace

void ForEachLine(std::string_view data, const std::function<void(std::string_view line)>& fn) {
    while (!data.empty()) {
        size_t lf = data.find('\n');
        std::string_view line = data.substr(0, lf);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        fn(line);
        if (lf == std::string_view::npos) break;
        data.remove_prefix(lf + 1);
    }
}

bool Append(const std::string& path, std::string_view bytes) {
    LockedFile file;
    if (!file.Open(path, O_WRONLY | O_APPEND | O_CREAT, LOCK_EX)) return false;
    ShareNewFile(file.fd());
    return WriteAll(file.fd(), bytes);
}

Appender::~Appender() {
    Close();
}

void Appender::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

bool Appender::Fail(const char* what) {
    error_ = path_ + ": " + what + ": " + std::strerror(errno);
    return false;
}

bool Appender::Append(const std::string& path, std::string_view bytes) {
    if (fd_ >= 0 && path == path_) {
        if (LockWait(fd_, LOCK_EX)) {
            if (SameFile(fd_, path)) {
                const bool ok = WriteAll(fd_, bytes) || Fail("write");
                LockWait(fd_, LOCK_UN);
                return ok;
            }
            LockWait(fd_, LOCK_UN);
        }
        Close();  // rewritten or deleted meanwhile: open the file the path names now
    }
    Close();
    path_ = path;
    LockedFile file;
    if (!file.Open(path, O_WRONLY | O_APPEND | O_CREAT, LOCK_EX)) return Fail("open");
    ShareNewFile(file.fd());
    const bool ok = WriteAll(file.fd(), bytes) || Fail("write");
    LockWait(file.fd(), LOCK_UN);
    fd_ = file.Release();
    return ok;
}

bool ReadAll(const std::string& path, std::string& out) {
    LockedFile file;
    if (!file.Open(path, O_RDONLY, LOCK_SH)) return false;
    return ReadFd(file.fd(), out);
}

bool ReadLines(const std::string& path, const std::function<void(std::string_view line)>& fn) {
    std::string data;
    if (!ReadAll(path, data)) return false;
    ForEachLine(data, fn);
    return true;
}

RewriteResult Rewrite(const std::string& path, const KeepFn& keep, RewriteOptions options) {
    RewriteResult result;
    LockedFile file;
    if (!file.Open(path, O_RDWR, LOCK_EX)) return result;
    std::string data;
    if (!ReadFd(file.fd(), data)) return result;

    std::string kept;
    kept.reserve(data.size());
    ForEachLine(data, [&](std::string_view line) {
        if (keep(line)) {
            ++result.kept;
            if (options.reformat) {
                kept += FormatLogLine(ParseLogLine(line));
            } else {
                kept.append(line);
                kept += "\r\r\n";
            }
        } else {
            ++result.removed;
        }
    });

    if (result.removed == 0 && !options.alwaysRewrite) {
        result.ok = true;
        return result;
    }
    if (result.kept == 0) {
        result.ok = ::unlink(path.c_str()) == 0 || errno == ENOENT;
        result.deleted = result.ok;
        return result;
    }

    std::string temp = path + ".tmpXXXXXX";
    int tfd = ::mkstemp(temp.data());
    if (tfd < 0) return result;
    struct stat st {};
    if (::fstat(file.fd(), &st) == 0) {
        ::fchmod(tfd, st.st_mode & 07777);
        if (::fchown(tfd, static_cast<uid_t>(-1), st.st_gid) != 0) {
            // Keeping the group is best effort; the file stays readable by its owner.
        }
    }
    bool written = WriteAll(tfd, kept) && ::fsync(tfd) == 0;
    ::close(tfd);
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return result;
    }
    result.ok = true;
    return result;
}

std::vector<std::string> ListLogFiles(const std::string& folder) {
    std::vector<std::string> files;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return files;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.size() >= 4 && name.substr(name.size() - 4) == ".log") {
            std::string full = folder + "/" + std::string(name);
            struct stat st {};
            if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(full);
        }
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace corvane::logstore
