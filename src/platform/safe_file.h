#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/result.h"

namespace corvane::platform {

// Opens a file of the data or export folder the way a root process may, in a
// folder that others can write: never through a symbolic link (O_NOFOLLOW),
// never hanging on a FIFO (O_NONBLOCK), and only a regular file with a single
// name, so a hard link to a file elsewhere is refused. Returns the descriptor
// (blocking again), or -1 with errno: ELOOP for a link, EINVAL for another
// kind of file, EMLINK for a second name.
int OpenRegularFile(const std::string& path, int flags, mode_t mode = 0660);

// A new file that takes the place of `target` in one step. It is made in the
// target's folder without a name (O_TMPFILE) where the file system allows it,
// else under "<target>.tmpXXXXXX"; either way it holds an flock while it
// lives, so a crash leaves nothing or a name RemoveStaleTemporaryFiles can
// tell from one in use. Mode is set whatever the umask.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();  // discards a file not committed
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    Result<void> Create(const std::string& target, mode_t mode);
    int fd() const { return fd_; }
    // Gives the file the target's name, replacing what is there, or with
    // `replace` false only when the name is free (`existed` set otherwise).
    // The file stays open (fd()) until the object ends.
    Result<void> Commit(bool replace = true, bool* existed = nullptr);

private:
    void Discard();
    std::string target_;
    std::string temp_;  // the name, when it has one
    int fd_ = -1;
    bool committed_ = false;
};

// True for the names ReplacementFile and earlier versions give temporary
// files: "<name>.tmpXXXXXX", and "Corvane.ini.XXXXXX".
bool IsTemporaryName(std::string_view name);

// Removes the temporary files a crash left in the folder: regular files with
// a temporary name whose flock is free, and when `prefixes` are given, only
// names that start with one of them. Returns how many were removed.
size_t RemoveStaleTemporaryFiles(const std::string& folder,
                                 std::initializer_list<std::string_view> prefixes = {});

// Mode and group of a file the engine makes outside the data folder for
// others to read (exports, the database file): 0660 with the data folder's
// group when it exists, else 0640 and the creator's group.
struct SharedFileMode {
    mode_t mode = 0640;
    gid_t group = static_cast<gid_t>(-1);  // -1: keep the creator's
};
SharedFileMode ExportFileMode();

// Gives an open file that mode and group (the group as far as allowed).
void ApplyFileMode(int fd, const SharedFileMode& mode);

// Sets the mode of a socket file this process has just bound, whatever the
// umask gave it, without following a link: the file must be a socket of our
// own, as someone who may write the folder could have put something else
// under the name meanwhile. False (errno set) otherwise.
bool SetOwnSocketMode(const std::string& path, mode_t mode);

}  // namespace corvane::platform
