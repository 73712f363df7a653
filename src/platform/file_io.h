#pragma once

#include <string>
#include <string_view>

namespace corvane::platform {

// Writes every byte, going on after short writes and EINTR. False on an error.
bool WriteAll(int fd, std::string_view bytes);

// Reads a whole regular file, never through a symbolic link. On failure
// `err` holds the errno (ENOENT for a missing file, ELOOP for a link), or 0
// when the path names something other than a regular file; `why` says what
// is wrong.
bool ReadRegularFile(const std::string& path, std::string& bytes, int& err, std::string* why);

// Writes a new file beside `path` with mode 0660 (a ReplacementFile), syncs
// it and puts it in place in one step, so readers see the old file or the
// new one, never a part. With `replace` false an existing file wins and
// `existed` is set.
bool PublishFile(const std::string& path, std::string_view bytes, bool replace, bool* existed,
                 std::string* error);

}  // namespace corvane::platform
