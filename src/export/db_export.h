#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "export/export_row.h"

namespace corvane {

struct DbExportResult {
    bool ok = false;
    size_t inserted = 0;
    size_t deleted = 0;
    size_t updated = 0;  // rows whose date text alone changed
    size_t unchanged = 0;
    std::string error;      // the driver's diagnostics when not ok
    bool fullSync = false;  // the files and the table were compared whole
    std::string reason;     // why, when fullSync
};

inline constexpr const char* kDefaultExportTable = "Corvane";

// A full sync at least this often also undoes changes made to the table by
// others that the incremental runs cannot see (a row deleted or added).
inline constexpr int64_t kFullSyncEvery = 24 * 3600;

// Makes the table equal to the stored events of the data folder: one row per
// distinct (date, priority, host, message); missing rows are inserted, rows
// without a stored event deleted. A row whose event is stored with another
// date text (a new date format or locale) gets its Occurrence updated in
// place instead of being deleted and inserted again, so the table's own
// columns and triggers see no new rows. Memory stays bounded by digests: the
// stored events are read twice in chunks and kept as 16-byte row digests,
// the table is read once, and only its rows that no stored event has are set
// aside, on disk in the data folder. Changes go in one transaction; every
// value is a bound parameter. When a statement fails inside the transaction
// (a row the table cannot hold), the run is rolled back and redone row by
// row, so one bad row never blocks the others.
//
// That full sync runs on the first export to a table, after the date format
// or the table changed, when a synced log file was rewritten or deleted (the
// removal pass, a deletion), and once a day. Between them a run only inserts
// the rows of the lines stored since the last one: the data folder's
// "db-export.state" remembers per log file its identity and how far it was
// synced, and a row known to be in the table whose loss shows that someone
// else emptied or pruned it.
DbExportResult ExportToDatabase(const std::string& dataFolder, const std::string& dbLocation,
                                const std::string& dateTimeFormat,
                                const std::string& table = kDefaultExportTable,
                                const std::atomic<bool>* cancel = nullptr);

}  // namespace corvane
