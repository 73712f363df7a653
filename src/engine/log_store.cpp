#include "engine/log_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/log_line.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/safe_file.h"

namespace corvane::logstore {

using platform::WriteAll;

namespace {

// Bytes read at once; a longer line grows the buffer.
constexpr size_t kChunk = 1 << 20;
// Kept lines gathered before they are written to the new file.
constexpr size_t kWriteBatch = 1 << 20;

bool SameFile(int fd, const std::string& path) {
    struct stat byFd {
    }, byPath{};
    return ::fstat(fd, &byFd) == 0 && ::lstat(path.c_str(), &byPath) == 0 &&
           byFd.st_ino == byPath.st_ino && byFd.st_dev == byPath.st_dev;
}

bool Flock(int fd, int op) {
    while (::flock(fd, op) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// flock held for a scope.
class FlockHold {
public:
    FlockHold(int fd, int op) : fd_(fd), held_(Flock(fd, op)) {}
    ~FlockHold() {
        if (held_) Flock(fd_, LOCK_UN);
    }
    bool held() const { return held_; }

private:
    int fd_;
    bool held_;
};

// The rewriters' lock: a record lock of the open file description over the
// whole file. Released when the descriptor is closed.
bool RewriteLock(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (::fcntl(fd, F_OFD_SETLKW, &lock) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// A new file is shared with the data folder's group whatever the umask.
void ShareNewFile(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size == 0 && st.st_uid == ::geteuid() &&
        (st.st_mode & 0777) != 0660) {
        ::fchmod(fd, 0660);
    }
}

std::string_view TrimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

class FdCloser {
public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_;
};

}  // namespace

namespace detail {

// Lines of a file from an offset on, read with pread in chunks.
class LineCursor {
public:
    explicit LineCursor(int fd, uint64_t offset = 0) : fd_(fd), base_(offset) {}

    // The next line that ends in LF, as the file is now. False when none is
    // complete yet (the end for now) or on a read error.
    bool Next(std::string_view& line) {
        for (;;) {
            const char* data = buffer_.data();
            const void* lf = end_ > scan_ ? std::memchr(data + scan_, '\n', end_ - scan_) : nullptr;
            if (lf) {
                const size_t at = static_cast<size_t>(static_cast<const char*>(lf) - data);
                line = TrimLineEnd(std::string_view(data + pos_, at - pos_));
                pos_ = scan_ = at + 1;
                return true;
            }
            scan_ = end_;
            if (!Fill()) return false;
        }
    }
    // Bytes read after the last complete line.
    size_t TailSize() const { return end_ - pos_; }
    // Forgets them, so they are read again (they may have been cut back).
    void DropTail() { end_ = scan_ = pos_; }
    // Takes them as a line: the file ends without LF.
    bool TakeTail(std::string_view& line) {
        if (pos_ == end_) return false;
        line = TrimLineEnd(std::string_view(buffer_.data() + pos_, end_ - pos_));
        pos_ = scan_ = end_;
        return true;
    }
    uint64_t offset() const { return base_ + pos_; }
    bool failed() const { return failed_; }

private:
    bool Fill() {
        if (pos_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
            base_ += pos_;
            end_ -= pos_;
            scan_ -= pos_;
            pos_ = 0;
        }
        if (buffer_.size() < kChunk) buffer_.resize(kChunk);
        if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);  // a very long line
        for (;;) {
            const ssize_t n = ::pread(fd_, buffer_.data() + end_, buffer_.size() - end_,
                                      static_cast<off_t>(base_ + end_));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed_ = true;
            if (n <= 0) return false;
            end_ += static_cast<size_t>(n);
            return true;
        }
    }

    int fd_;
    uint64_t base_;  // file offset of buffer_[0]
    std::string buffer_;
    size_t pos_ = 0, scan_ = 0, end_ = 0;
    bool failed_ = false;
};

}  // namespace detail

using detail::LineCursor;

int OpenLogFile(const std::string& path, int flags) {
    return platform::OpenRegularFile(path, flags, 0660);
}

void ForEachLine(std::string_view data, const std::function<void(std::string_view line)>& fn) {
    while (!data.empty()) {
        size_t lf = data.find('\n');
        fn(TrimLineEnd(data.substr(0, lf)));
        if (lf == std::string_view::npos) break;
        data.remove_prefix(lf + 1);
    }
}

// --- appending -------------------------------------------------------------

Appender::~Appender() {
    Close();
}

void Appender::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

AppendOutcome Appender::Fail(const char* what, int err) {
    error_ = std::string(what) + " " + path_ + ": " + std::strerror(err);
    return AppendOutcome::Failed;
}

AppendOutcome Appender::TryAppend(const std::string& path, std::string_view bytes, bool wait,
                                  size_t* written) {
    if (written) *written = 0;
    if (bytes.empty()) return AppendOutcome::Written;
    if (fd_ >= 0 && path != path_) Close();
    bool locked = false;
    for (int attempt = 0; attempt < 100 && !locked; ++attempt) {
        if (fd_ < 0) {
            path_ = path;
            fd_ = OpenLogFile(path, O_RDWR | O_APPEND | O_CREAT);  // read: its last byte
            if (fd_ < 0) {
                const int err = errno;
                const std::string keep = path_;
                Close();
                path_ = keep;
                return Fail("cannot open", err);
            }
            ShareNewFile(fd_);
        }
        if (!Flock(fd_, wait ? LOCK_EX : LOCK_EX | LOCK_NB)) {
            if (errno == EWOULDBLOCK) return AppendOutcome::Busy;
            return Fail("cannot lock", errno);
        }
        if (SameFile(fd_, path)) {
            locked = true;
        } else {
            Close();  // rewritten or deleted meanwhile: open the file the path names now
        }
    }
    if (!locked) return Fail("cannot hold", EAGAIN);

    // A crash may have left the file ending inside a line: end it first, so
    // the new lines stay lines of their own.
    std::string joined;
    std::string_view data = bytes;
    size_t prefix = 0;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        const int err = errno;
        Flock(fd_, LOCK_UN);
        return Fail("cannot read the size of", err);
    }
    const off_t before = st.st_size;
    char last = '\n';
    if (before > 0 && ::pread(fd_, &last, 1, before - 1) == 1 && last != '\n') {
        joined = kLogLineEnd;
        prefix = joined.size();
        joined += bytes;
        data = joined;
    }

    size_t done = 0;
    errno = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (done == data.size()) {
        Flock(fd_, LOCK_UN);
        if (written) *written = bytes.size();
        return AppendOutcome::Written;
    }
    // Short or failed: keep only whole lines, still under the lock, so no
    // reader and no later append ever sees a part of a line.
    const int err = errno != 0 ? errno : EIO;
    const size_t lastLf = data.substr(0, done).rfind('\n');
    const size_t keep = lastLf == std::string_view::npos ? 0 : lastLf + 1;
    AppendOutcome outcome = Fail("cannot write to", err);
    if (::ftruncate(fd_, before + static_cast<off_t>(keep)) != 0) {
        error_ += std::string("; cutting it back failed too: ") + std::strerror(errno);
    }
    if (written && keep > prefix) *written = keep - prefix;
    Flock(fd_, LOCK_UN);
    return outcome;
}

bool Appender::Append(const std::string& path, std::string_view bytes) {
    return TryAppend(path, bytes, true) == AppendOutcome::Written;
}

bool Append(const std::string& path, std::string_view bytes) {
    Appender appender;
    return appender.Append(path, bytes);
}

// --- reading ---------------------------------------------------------------

LineReader::LineReader() = default;

LineReader::~LineReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool LineReader::Open(const std::string& path, uint64_t from) {
    if (fd_ >= 0) ::close(fd_);
    cursor_.reset();
    fd_ = OpenLogFile(path, O_RDONLY);
    if (fd_ < 0) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return false;
    size_ = static_cast<uint64_t>(st.st_size);
    device_ = static_cast<uint64_t>(st.st_dev);
    inode_ = static_cast<uint64_t>(st.st_ino);
    cursor_ = std::make_unique<LineCursor>(fd_, std::min(from, size_));
    return true;
}

bool LineReader::Next(std::string_view& line) {
    if (!cursor_ || cursor_->offset() >= size_) return false;
    if (cursor_->Next(line)) return true;
    if (cursor_->failed() || cursor_->TailSize() == 0) return false;
    // A last piece without LF: an append under way, or the file really ends
    // inside a line. Under the shared lock no append is under way.
    FlockHold hold(fd_, LOCK_SH);
    cursor_->DropTail();
    if (cursor_->Next(line)) return true;
    return !cursor_->failed() && cursor_->TakeTail(line);
}

bool LineReader::failed() const {
    return fd_ < 0 || (cursor_ && cursor_->failed());
}

uint64_t LineReader::position() const {
    return cursor_ ? std::min(cursor_->offset(), size_) : 0;
}

uint64_t LineReader::resumeAt() const {
    return cursor_ ? cursor_->offset() : 0;
}

bool ReadLines(const std::string& path, const std::function<void(std::string_view line)>& fn) {
    LineReader reader;
    if (!reader.Open(path)) return false;
    std::string_view line;
    while (reader.Next(line)) fn(line);
    return !reader.failed();
}

// --- rewriting -------------------------------------------------------------

namespace {

// The file that takes the old one's place, begun at the first dropped line:
// until then the kept lines are the old file's own.
class NewFile {
public:
    NewFile(const std::string& path, int source, bool reformat)
        : path_(path), source_(source), reformat_(reformat) {}

    bool started() const { return started_; }

    // Starts the file with the old file's lines before `upTo`.
    Result<void> Start(uint64_t upTo) {
        struct stat st {};
        if (::fstat(source_, &st) != 0) {
            return Fail(std::string("cannot read ") + path_ + ": " + std::strerror(errno));
        }
        // The old file's mode and group, without execute or special bits.
        if (auto created = file_.Create(path_, (st.st_mode & 0666) | 0600); !created) {
            return created;
        }
        if (::fchown(file_.fd(), static_cast<uid_t>(-1), st.st_gid) != 0) {
            // Keeping the group is best effort; the folder's set-group-ID bit gives it too.
        }
        started_ = true;
        LineCursor copy(source_);
        std::string_view line;
        while (copy.offset() < upTo && copy.Next(line)) {
            if (auto added = Add(line); !added) return added;
        }
        if (copy.failed()) {
            return Fail(std::string("cannot read ") + path_ + ": " + std::strerror(errno));
        }
        return {};
    }

    Result<void> Add(std::string_view line) {
        if (reformat_) {
            AppendLogLine(batch_, SplitLogLine(line));
        } else {
            batch_.append(line);
            batch_ += kLogLineEnd;
        }
        if (batch_.size() < kWriteBatch) return {};
        return Write();
    }

    // Everything so far on disk, before the last step takes the lock.
    Result<void> Sync() {
        if (auto written = Write(); !written) return written;
        if (::fdatasync(file_.fd()) != 0) return WriteFailure();
        return {};
    }

    Result<void> Commit() {
        if (auto written = Write(); !written) return written;
        return file_.Commit();
    }

    // After the lock is gone: the last lines and the rename reach the disk.
    void SyncCommitted() {
        ::fdatasync(file_.fd());
        platform::SyncFolderOf(path_);
    }

private:
    Result<void> Write() {
        if (!WriteAll(file_.fd(), batch_)) return WriteFailure();
        batch_.clear();
        return {};
    }
    Failure WriteFailure() const {
        return Fail("cannot write a new " + path_ + ": " + std::strerror(errno));
    }

    std::string path_;
    int source_;
    bool reformat_;
    bool started_ = false;
    platform::ReplacementFile file_;
    std::string batch_;
};

}  // namespace

RewriteResult Rewrite(const std::string& path, const KeepFn& keep, RewriteOptions options) {
    RewriteResult result;
    auto fail = [&](const std::string& why) {
        result.error = why;
        return result;
    };
    int fd = -1;
    for (int attempt = 0;; ++attempt) {
        fd = OpenLogFile(path, O_RDWR);
        if (fd < 0) return fail("cannot open " + path + ": " + std::strerror(errno));
        // Another rewrite of this file finishes first; then the path may name
        // its new file.
        if (!RewriteLock(fd)) {
            const int err = errno;
            ::close(fd);
            return fail("cannot lock " + path + ": " + std::strerror(err));
        }
        if (SameFile(fd, path)) break;
        ::close(fd);
        if (attempt == 100) return fail(path + " keeps being replaced");
    }
    FdCloser closer(fd);

    NewFile out(path, fd, options.reformat);
    LineCursor cursor(fd);
    auto take = [&](std::string_view line, uint64_t start) -> Result<void> {
        if (keep(line)) {
            ++result.kept;
            if (!out.started()) return {};
            return out.Add(line);
        }
        ++result.removed;
        if (out.started()) return {};
        return out.Start(start);
    };
    auto takeAll = [&]() -> Result<void> {
        std::string_view line;
        for (;;) {
            const uint64_t start = cursor.offset();
            if (!cursor.Next(line)) break;
            if (auto taken = take(line, start); !taken) return taken;
        }
        if (cursor.failed()) return Fail("cannot read " + path + ": " + std::strerror(errno));
        return {};
    };

    // Everything there is now, without a lock the engine takes.
    if (auto taken = takeAll(); !taken) return fail(taken.error());
    const bool empty = result.kept == 0 && result.removed == 0;
    if (result.removed == 0 && !(options.deleteEmpty && empty)) {
        result.ok = true;
        return result;
    }
    if (out.started()) {
        if (auto synced = out.Sync(); !synced) return fail(synced.error());
    }
    // What arrived while the copy reached the disk is taken unlocked too, so
    // the last step copies only the lines of its own short moment.
    if (auto taken = takeAll(); !taken) return fail(taken.error());

    {
        // The last step: lines appended meanwhile, then the new file takes
        // the old one's place. Appends wait only for this.
        FlockHold hold(fd, LOCK_EX);
        if (!hold.held()) return fail("cannot lock " + path + ": " + std::strerror(errno));
        if (!SameFile(fd, path)) return fail(path + " was replaced by another program");
        cursor.DropTail();
        if (auto taken = takeAll(); !taken) return fail(taken.error());
        std::string_view line;
        const uint64_t start = cursor.offset();
        if (cursor.TakeTail(line)) {
            if (auto taken = take(line, start); !taken) return fail(taken.error());
        }
        if (result.kept == 0) {
            if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
                return fail("cannot delete " + path + ": " + std::strerror(errno));
            }
            result.deleted = true;
            result.ok = true;
            return result;
        }
        if (result.removed == 0) {  // an empty file that got lines meanwhile
            result.ok = true;
            return result;
        }
        if (auto committed = out.Commit(); !committed) return fail(committed.error());
    }
    out.SyncCommitted();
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
            if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(full);
        }
    }
    ::closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace corvane::logstore
