#pragma once

#include <string>

#include "base/result.h"

namespace corvane {

// The local database file a connection text names (the SQLite driver's
// "Database=" value), or "" for a database server.
std::string LocalDatabaseFile(const std::string& connectionText);

// Makes the local database file safe to open as root before the driver opens
// it: a missing file is created here (never through a link) with the export
// mode, 0640 or 0660 with the corvane group; an existing one must be a
// regular file with a single name. The driver follows links, so a link
// planted in its place is refused. False with the reason otherwise.
Result<void> PrepareLocalDatabaseFile(const std::string& path);

}  // namespace corvane
