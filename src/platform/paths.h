#pragma once

#include <optional>
#include <string>

#include "base/result.h"

namespace corvane::platform {

// The data folder: $CORVANE_DATA_DIR, else /var/lib/Nostrelle/Corvane.
std::string DataFolder();

// $CORVANE_SYSLOG_PORT when it holds a port number: it replaces the port of
// every UDP listener.
std::optional<int> SyslogPortOverride();
// UDP port of the default listener: $CORVANE_SYSLOG_PORT, else 514.
int SyslogPort();

// Group that shares the data folder between the service and the window.
inline constexpr const char* kDataGroup = "corvane";

// Creates the folder level by level. New levels above it get mode 0755 under
// any umask, so the group can reach it; when the group exists the folder
// itself, when new, belongs to it with mode 2770. Fails when the folder is
// missing or cannot be written afterwards.
Result<void> EnsureDataFolder(const std::string& folder, const char* group = kDataGroup);

// Folder of the running program, from /proc/self/exe.
std::string ProgramFolder();

// The folder part of a path ("." when it has none, "/" for a name in the root).
std::string FolderOf(const std::string& path);

// The part of a path after its last "/" (the whole path when it has none).
std::string FileNameOf(const std::string& path);

// Joins a folder and a file name with one "/".
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace corvane::platform
