/*
 * Creates, names and cleans up files in folders other users may write, without following links or
 * reusing files that are not its own. OpenRegularFile checks an opened descriptor before handing
 * it out. ReplacementFile makes a locked file beside its target in Create; writes go through fd(),
 * and Commit links or renames the file onto the target. Discard and the destructor remove a file
 * that was not committed. RemoveStaleTemporaryFiles uses IsTemporaryName and the same flock to
 * delete only leftovers no live process holds.
 */
#include "platform/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/paths.h"

namespace corvane::platform {

namespace {

std::string Reason(int err) {
    return std::strerror(err);
}

bool IsRandomTail(std::string_view tail) {
    // Exactly six ASCII letters or digits, the shape RandomTail produces.
    if (tail.size() != 6) return false;
    for (char c : tail) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    return true;
}

std::string RandomTail() {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // One generator per thread, seeded once, so concurrent callers share no state; a name clash is
    // retried in Commit.
    thread_local std::mt19937 random{std::random_device{}()};
    std::string tail;
    // sizeof kChars - 1 leaves out the terminating NUL, giving 62 choices per character.
    for (int i = 0; i < 6; ++i) tail += kChars[random() % (sizeof kChars - 1)];
    return tail;
}

}  // namespace

int OpenRegularFile(const std::string& path, int flags, mode_t mode) {
    // O_NONBLOCK keeps open from waiting on a FIFO; it is cleared below once the file is known to
    // be regular.
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0) {
        err = errno;
    } else if (!S_ISREG(st.st_mode)) {
        err = EINVAL;
    } else if (st.st_nlink > 1) {
        err = EMLINK;
    }
    // Clears only O_NONBLOCK and keeps the other status flags.
    if (err == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) err = errno;
    if (err != 0) {
        ::close(fd);
        // errno is set after close so the caller sees the reason for the refusal, not whatever
        // close left.
        errno = err;
        return -1;
    }
    return fd;
}

ReplacementFile::~ReplacementFile() {
    Discard();
}

void ReplacementFile::Discard() {
    // A committed name now belongs to the target, so only an uncommitted named temporary is
    // unlinked.
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    temp_.clear();
}

Result<void> ReplacementFile::Create(const std::string& target, mode_t mode) {
    Discard();
    // Reset after Discard, which needed the old value to decide whether to unlink.
    committed_ = false;
    target_ = target;
    const std::string folder = FolderOf(target);
    // A file without a name leaves nothing behind when the process dies; it
    // gets its name through /proc at Commit.
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode & 0777);
    // Commit names the unnamed file through this /proc path, so without it the named fallback is
    // used.
    if (fd_ >= 0 && ::access(("/proc/self/fd/" + std::to_string(fd_)).c_str(), F_OK) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0) {
        temp_ = target + ".tmpXXXXXX";
        // mkostemp fills the six trailing X in place, which is why temp_ is passed as writable
        // data.
        fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            const int err = errno;
            temp_.clear();
            return Fail("cannot create a file in " + folder + ": " + Reason(err));
        }
    }
    // In use: a cleaner at start leaves a locked temporary file alone.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    // fchmod sets the full mode regardless of the umask; O_TMPFILE and mkostemp alone would not.
    if (::fchmod(fd_, mode) != 0) {
        const int err = errno;
        // With committed_ false, Discard also unlinks a named temporary.
        Discard();
        return Fail("cannot set the mode of a new file in " + folder + ": " + Reason(err));
    }
    return {};
}

Result<void> ReplacementFile::Commit(bool replace, bool* existed) {
    if (fd_ < 0) {
        return Fail("no file to put in place of " + target_);
    }
    if (temp_.empty()) {
        // Name the unnamed file; without replacing, its final name at once.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (!replace) {
            // linkat through the /proc path with AT_SYMLINK_FOLLOW links the open file itself, and
            // it fails with EEXIST when the target exists, so no-replace takes a single step.
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                committed_ = true;
                return {};
            }
            const int err = errno;
            if (err == EEXIST && existed) *existed = true;
            return Fail("cannot create " + target_ + ": " + Reason(err));
        }
        // To replace, the unnamed file first gets a random temporary name, retried up to 100 times
        // on EEXIST, and the rename below then swaps it onto the target.
        for (int attempt = 0; attempt < 100 && temp_.empty(); ++attempt) {
            std::string name = target_ + ".tmp" + RandomTail();
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temp_ = std::move(name);
            } else if (errno != EEXIST) {
                return Fail("cannot name a new file beside " + target_ + ": " + Reason(errno));
            }
        }
        if (temp_.empty()) {
            return Fail("cannot name a new file beside " + target_);
        }
    }
    if (replace) {
        // rename replaces an existing target in one step.
        if (::rename(temp_.c_str(), target_.c_str()) != 0) {
            return Fail("cannot replace " + target_ + ": " + Reason(errno));
        }
    } else if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) !=
               0) {
        const int err = errno;
        if (err == EEXIST && existed) *existed = true;
        // A file system without the no-replace form: a link gives the same answer.
        if ((err == EINVAL || err == ENOSYS) && ::link(temp_.c_str(), target_.c_str()) == 0) {
            ::unlink(temp_.c_str());
            temp_.clear();
            committed_ = true;
            return {};
        }
        return Fail("cannot create " + target_ + ": " + Reason(err));
    }
    // The descriptor stays open; only the temporary name is forgotten, so Discard later just
    // closes it.
    temp_.clear();
    committed_ = true;
    return {};
}

bool IsTemporaryName(std::string_view name) {
    const size_t n = name.size();
    // Example: "x.tmpAb3dE9" has 11 characters, with ".tmp" at positions 1 to 4 and a
    // six-character tail. n > 10 requires at least one character before ".tmp".
    if (n > 10 && name.substr(n - 10, 4) == ".tmp" && IsRandomTail(name.substr(n - 6))) return true;
    for (std::string_view prefix :
         {std::string_view("Corvane.ini."), std::string_view(".Corvane.export.")}) {
        // The prefix must be followed by exactly the six tail characters and nothing else.
        if (n == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix &&
            IsRandomTail(name.substr(prefix.size()))) {
            return true;
        }
    }
    return false;
}

size_t RemoveStaleTemporaryFiles(const std::string& folder,
                                 std::initializer_list<std::string_view> prefixes) {
    auto wanted = [&](std::string_view name) {
        if (!IsTemporaryName(name)) return false;
        // An empty prefix list accepts every temporary name.
        if (prefixes.size() == 0) return true;
        for (std::string_view prefix : prefixes) {
            if (name.substr(0, prefix.size()) == prefix) return true;
        }
        return false;
    };
    size_t removed = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    while (dirent* entry = ::readdir(dir)) {
        if (!wanted(entry->d_name)) continue;
        const std::string path = folder + "/" + entry->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat byFd {
        }, byPath{};
        // The flock succeeds only when no live ReplacementFile holds the file. The lstat inode and
        // device comparison makes sure the name still points at the opened file before unlink, so
        // a file swapped in under that name is kept.
        if (::fstat(fd, &byFd) == 0 && S_ISREG(byFd.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &byPath) == 0 &&
            byPath.st_ino == byFd.st_ino && byPath.st_dev == byFd.st_dev &&
            ::unlink(path.c_str()) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

SharedFileMode ExportFileMode() {
    SharedFileMode mode;
    // Without the group, the defaults 0640 and the creator's group stay.
    if (const group* shared = ::getgrnam(kDataGroup)) {
        mode.mode = 0660;
        mode.group = shared->gr_gid;
    }
    return mode;
}

void ApplyFileMode(int fd, const SharedFileMode& mode) {
    // A uid of -1 makes fchown change only the group.
    if (mode.group != static_cast<gid_t>(-1) &&
        ::fchown(fd, static_cast<uid_t>(-1), mode.group) != 0) {
        // Not a member of the group: the file stays the creator's, readable as set.
    }
    ::fchmod(fd, mode.mode);
}

bool SetOwnSocketMode(const std::string& path, mode_t mode) {
    // O_PATH with O_NOFOLLOW opens a symbolic link itself, so the socket check below rejects it.
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    // Anything but a socket owned by the effective user is refused with EPERM.
    if (ok && (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())) {
        errno = EPERM;
        ok = false;
    }
    // The descriptor names that very file; chmod through it follows nothing else.
    if (ok) ok = ::chmod(("/proc/self/fd/" + std::to_string(fd)).c_str(), mode) == 0;
    // errno is captured before close can change it.
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

}  // namespace corvane::platform
