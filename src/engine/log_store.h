#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event_record.h"

// The daily log files and how the parties that share them meet.
//
// Parties: one engine per data folder appends (the service as root, or the
// administrator's window); readers (exports, reports, the removal pass and
// the window's start-up load) read; rewriters (the removal pass, deletions
// from the window and the report page, the start-up load) drop lines. They
// may sit in two processes, so everything goes through the file itself:
//
// - Bytes up to the end of a complete line (its LF) never change in a file.
//   The engine only adds at the end; a failed or short append is cut back,
//   under its lock, to the end of the last complete line, and a file that a
//   crash left ending inside a line gets that line ended before new ones.
// - An append holds flock(LOCK_EX) for one write. The engine never waits for
//   it: when the lock is taken it keeps the lines and tries again a moment
//   later (TryAppend).
// - Readers hold no lock while they read. They read in bounded chunks up to
//   the size the file had when they opened it and take only complete lines.
//   Only a last piece without LF makes them take flock(LOCK_SH) long enough
//   to learn whether an append is under way (then they read on) or the file
//   really ends there (then the piece is a line).
// - A rewrite replaces the file with a new one in the same folder: it builds
//   the new file from a copy of the kept lines without any lock the engine
//   takes, then holds flock(LOCK_EX) only to copy the lines appended
//   meanwhile and rename the new file over the old. Two rewrites of one file
//   never overlap: a rewriter holds an open-file-description record lock
//   (fcntl F_OFD_SETLKW) on the file for its whole run, which appends and
//   reads never touch (on Linux, flock and record locks are independent).
// - Every opener holds the file by descriptor and checks, once it holds its
//   lock, that the path still names that file; a rewrite renames, so a
//   writer that finds another file there reopens. A reader keeps reading the
//   file it opened: a consistent picture as of its start.
// - Files are opened without following a symbolic link, must be regular
//   files with a single name, and are created 0660 whatever the umask.
namespace corvane::logstore {

namespace detail {
class LineCursor;
}

// Opens a log file as above (O_NOFOLLOW, regular, one link); -1 with errno.
int OpenLogFile(const std::string& path, int flags);

enum class AppendOutcome {
    Written,  // every byte is in the file
    Busy,     // the file is locked (a rewrite's last step); nothing was written
    Failed,   // see LastError(); only whole lines may have been written
};

// Appends for a writer that keeps coming back (the engine): the file stays
// open between calls, but every call takes the exclusive lock and checks that
// the path still names the open file, reopening when a rewrite or a deletion
// replaced it.
class Appender {
public:
    Appender() = default;
    ~Appender();
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    // Appends whole lines. Without `wait` it never waits for the lock. On a
    // failed or short write the file is cut back to its last complete line;
    // `written` (optional) says how many bytes of `bytes` stayed, always a
    // run of whole lines.
    AppendOutcome TryAppend(const std::string& path, std::string_view bytes, bool wait,
                            size_t* written = nullptr);
    // Waits for the lock; true when every byte is in the file.
    bool Append(const std::string& path, std::string_view bytes);
    void Close();
    // Why the last failed append failed, taken at the failing call.
    const std::string& LastError() const { return error_; }

private:
    AppendOutcome Fail(const char* what, int err);
    std::string path_;
    int fd_ = -1;
    std::string error_;
};

// One append with a waiting lock; creates the file when missing.
bool Append(const std::string& path, std::string_view bytes);

// Reads a log file's lines, without line ends, as the file was at Open: in
// bounded chunks and without holding a lock (see above).
class LineReader {
public:
    LineReader();
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // False (errno set) when the file cannot be opened or is not a log file.
    // With `from`, reading begins there: the end of a line read before.
    bool Open(const std::string& path, uint64_t from = 0);
    // The next line; false after the last one or on a read error (failed()).
    // The view lasts until the next call.
    bool Next(std::string_view& line);
    bool failed() const;
    // Bytes taken so far, and the file's size at Open (for progress).
    uint64_t position() const;
    uint64_t size() const { return size_; }
    // Where the next line begins: the end of the last one taken, for a later
    // Open that goes on from there.
    uint64_t resumeAt() const;
    // The opened file: a rewrite or a new file of the same name has another.
    uint64_t device() const { return device_; }
    uint64_t inode() const { return inode_; }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    uint64_t device_ = 0, inode_ = 0;
    std::unique_ptr<detail::LineCursor> cursor_;
};

// Calls fn for every line of the file (LineReader). False when the file
// cannot be opened or read.
bool ReadLines(const std::string& path, const std::function<void(std::string_view line)>& fn);

struct RewriteResult {
    bool ok = false;  // file read (and, when lines were dropped, replaced)
    size_t kept = 0;
    size_t removed = 0;
    bool deleted = false;  // no line was left, the file is gone
    std::string error;     // why not ok
};

// Decides per line whether it stays; called once per line, in file order,
// lines appended during the rewrite included. `line` has no line end.
using KeepFn = std::function<bool(std::string_view line)>;

struct RewriteOptions {
    // Re-form kept lines through the line codec (engine/log_line.h), so each
    // leaves with the one line end CR CR LF.
    bool reformat = false;
    // Delete a file that holds no line at all (the start-up load does).
    bool deleteEmpty = false;
};

// Keeps the lines for which keep() holds (see above): a file that loses no
// line is left as it is, one that keeps none is deleted. When not ok after
// keep() dropped lines, the file still holds all of them.
RewriteResult Rewrite(const std::string& path, const KeepFn& keep, RewriteOptions options = {});

// Names of every "*.log" file in the folder, sorted, as full paths; symbolic
// links and other non-files are left out.
std::vector<std::string> ListLogFiles(const std::string& folder);

// Splits a buffer into lines without their line ends.
void ForEachLine(std::string_view data, const std::function<void(std::string_view line)>& fn);

}  // namespace corvane::logstore
