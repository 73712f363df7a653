#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "base/result.h"

namespace corvane::platform {

// Writes every byte, going on after short writes and EINTR. False on an error.
bool WriteAll(int fd, std::string_view bytes);

// Reads a whole regular file, never through a symbolic link. On failure
// `err` holds the errno (ENOENT for a missing file, ELOOP for a link), or 0
// when the path names something other than a regular file; `why` says what
// is wrong.
bool ReadRegularFile(const std::string& path, std::string& bytes, int& err, std::string* why);

// How far a finished write must have reached the disk before it counts.
enum class Durability {
    kFileAndFolder,  // the bytes and the new name survive a crash
    kNone,           // left to the kernel: for files a crash may lose
};

struct PublishOptions {
    // Whatever the umask; by default only the owner and the data folder's
    // group read it, as settings files hold passwords.
    mode_t mode = 0660;
    Durability durability = Durability::kFileAndFolder;
};

// Writes a new file beside `path` (a ReplacementFile), syncs it as asked
// and puts it in place in one step, so readers see the old file or the new
// one, never a part. With `replace` false an existing file wins and
// `existed` is set.
Result<void> PublishFile(const std::string& path, std::string_view bytes, bool replace,
                         bool* existed, const PublishOptions& options = {});

// Makes a rename or a new name in the folder of `path` reach the disk.
void SyncFolderOf(const std::string& path);

}  // namespace corvane::platform
