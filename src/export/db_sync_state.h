#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "export/export_row.h"

namespace corvane {

// How far a log file went into the table: the file by identity, so a rewrite
// (a new file under the old name) is told from appends, and the end of the
// last line synced.
struct SyncedFile {
    std::string name;  // without folder
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t offset = 0;

    bool operator==(const SyncedFile&) const = default;
};

// What the database export knows of its table since the last full sync,
// kept in the data folder so the next run only adds what is new.
struct DbSyncState {
    std::string target;      // TargetKey of the connection and table
    std::string dateFormat;  // the rows' date texts follow it
    int64_t fullSyncAt = 0;  // when the table was last made equal to the files
    uint64_t rows = 0;       // rows the table holds as far as Corvane knows
    // A row known to be in the table: when it is gone, someone else changed
    // the table (emptied it, deleted rows) and a full sync runs.
    std::optional<ExportRow> probe;
    // Some event lies outside its file's day (a changed time zone): a day's
    // date texts may then find rows of another file.
    bool strays = false;
    std::vector<SyncedFile> files;

    bool operator==(const DbSyncState&) const = default;
};

// Stands for the connection text and table without holding the password.
std::string TargetKey(const std::string& connectionText, const std::string& table);

std::string DbSyncStatePath(const std::string& dataFolder);

// False when the file is missing or not a state this version wrote.
bool ReadDbSyncState(const std::string& path, DbSyncState& state);
Result<void> WriteDbSyncState(const std::string& path, const DbSyncState& state);
void ForgetDbSyncState(const std::string& path);

}  // namespace corvane
