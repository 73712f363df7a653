#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event_record.h"

// Access to the daily log files, shared by the engine, the removal pass, the
// start-up load, deletions and exports of two processes. Every access holds an
// flock on the file: shared to read, exclusive to append or rewrite. A rewrite
// replaces the file by rename, so every opener checks, once it holds the lock,
// that the path still names the inode it locked, and reopens when not.
namespace corvane::logstore {

// Creates the file (mode 0660, whatever the umask) when missing and appends
// the bytes with one write. False when the file cannot be opened or written.
bool Append(const std::string& path, std::string_view bytes);

// Append for a writer that keeps coming back to the same file (the engine):
// the file stays open between calls, but every call takes the exclusive lock
// and checks that the path still names the open file, reopening when a
// rewrite or a deletion replaced it.
class Appender {
public:
    Appender() = default;
    ~Appender();
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;
    bool Append(const std::string& path, std::string_view bytes);
    void Close();
    // Why the last failed Append failed, taken at the failing call.
    const std::string& LastError() const { return error_; }

private:
    bool Fail(const char* what);
    std::string path_;
    int fd_ = -1;
    std::string error_;
};

// Calls fn for every line of the file, with its line end (CR and LF) removed.
// A last line without LF counts. False when the file cannot be opened.
bool ReadLines(const std::string& path, const std::function<void(std::string_view line)>& fn);

// Reads the whole file under a shared lock. False when it cannot be opened.
bool ReadAll(const std::string& path, std::string& out);

struct RewriteResult {
    bool ok = false;  // file read (and, when lines were dropped, written)
    size_t kept = 0;
    size_t removed = 0;
    bool deleted = false;  // no line was left, the file is gone
};

// Decides per line whether it stays. `line` has no line end.
using KeepFn = std::function<bool(std::string_view line)>;

struct RewriteOptions {
    // Rewrite even when nothing was dropped (the start-up load re-forms files).
    bool alwaysRewrite = false;
    // Re-form kept lines with FormatLogLine(ParseLogLine(line)).
    bool reformat = false;
};

// Keeps the lines for which keep() holds, under an exclusive lock; writes a
// temporary file in the same folder and renames it over the original, or
// deletes the file when nothing is kept. Lines appended by others wait on the
// lock and land in the new file.
RewriteResult Rewrite(const std::string& path, const KeepFn& keep, RewriteOptions options = {});

// Names of every "*.log" file in the folder, sorted, as full paths.
std::vector<std::string> ListLogFiles(const std::string& folder);

// Splits a buffer into lines without their line ends.
void ForEachLine(std::string_view data, const std::function<void(std::string_view line)>& fn);

}  // namespace corvane::logstore
