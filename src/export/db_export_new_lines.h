#pragma once

#include <atomic>
#include <string>

#include "export/db_export.h"
#include "export/db_sync_state.h"
#include "export/odbc.h"

namespace corvane {

enum class NewLinesOutcome {
    Synced,     // the table has every stored event; `state` follows the files
    NeedsFull,  // a file was rewritten or deleted, or the table changed: `why`
    Failed,     // the table could not be read or written: result.error
};

// The incremental step of the database export: inserts the rows of the lines
// stored since `state` and nothing else, in one transaction (one by one when a
// row fails). A new row that the table already holds (an equal event synced
// before) is not inserted again: the table is asked for the rows of the new
// rows' date texts, through the index on Occurrence, so the cost follows what
// is new, not the table's size.
NewLinesOutcome SyncNewLines(odbc::Connection& db, const std::string& quotedTable,
                             const std::string& dataFolder, const std::string& dateTimeFormat,
                             DbSyncState& state, DbExportResult& result, std::string& why,
                             const std::atomic<bool>* cancel);

}  // namespace corvane
