#include "export/db_export.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "export/connection_text.h"
#include "export/odbc.h"

namespace corvane {
namespace {

bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load();
}

std::string QuoteIdentifier(const std::string& name, const std::string& quote) {
    if (quote.empty()) return name;
    std::string out = quote;
    for (char c : name) {
        out += c;
        if (quote.size() == 1 && c == quote[0]) out += c;
    }
    out += quote;
    return out;
}

// A text type that holds a message of any length and can still be compared
// with "=" (SQL Server's TEXT cannot).
std::string LongTextType(const std::string& dbms) {
    if (dbms.find("SQL Server") != std::string::npos) return "VARCHAR(MAX)";
    if (dbms.find("MySQL") != std::string::npos || dbms.find("MariaDB") != std::string::npos) {
        return "LONGTEXT";
    }
    return "TEXT";
}

bool EnsureTable(odbc::Connection& db, const std::string& table, const std::string& quote,
                 std::string& error) {
    const std::string quotedTable = QuoteIdentifier(table, quote);
    {
        odbc::Statement probe(db);
        if (probe.ExecDirect("SELECT Occurrence, Priority, Host, Message FROM " + quotedTable +
                             " WHERE 1 = 0")) {
            return true;
        }
    }
    std::string type = LongTextType(db.DbmsName());
    odbc::Statement create(db);
    if (!create.ExecDirect("CREATE TABLE " + quotedTable + " (Occurrence " + type + ", Priority " +
                           type + ", Host " + type + ", Message " + type + ")")) {
        error = create.error();
        return false;
    }
    // Deletes find their rows through the date; without the index each one
    // scans the table. Servers that cannot index the long type do without.
    odbc::Statement index(db);
    index.ExecDirect("CREATE INDEX " + QuoteIdentifier(table + "_Occurrence", quote) + " ON " +
                     quotedTable + " (Occurrence)");
    return true;
}

bool BindRow(odbc::Statement& statement, const ExportRow& row) {
    return statement.BindText(1, row.occurrence) && statement.BindText(2, row.priority) &&
           statement.BindText(3, row.host) && statement.BindText(4, row.message);
}

// Runs the statement once per row. Without `failed` it gives up at the first
// failure (inside a transaction); with it a failing row is counted and skipped.
bool RunForRows(odbc::Connection& db, const std::string& sql, const std::vector<ExportRow>& rows,
                size_t& done, std::string& error, const std::atomic<bool>* cancel,
                size_t* failed = nullptr) {
    if (rows.empty()) return true;
    odbc::Statement statement(db);
    if (!statement.Prepare(sql)) {
        error = statement.error();
        return false;
    }
    for (const ExportRow& row : rows) {
        if (Cancelled(cancel)) return false;
        if (BindRow(statement, row) && statement.Execute()) {
            ++done;
        } else {
            error = statement.error();
            if (!failed) return false;
            ++*failed;
        }
    }
    return true;
}

// A table row and the stored row of the same event, whose date texts differ.
struct DateUpdate {
    ExportRow from;  // as the table has it
    ExportRow to;    // as it is stored now
};

// Pairs rows to delete with rows to insert that differ in their date text
// alone, and takes the pairs out of both lists.
std::vector<DateUpdate> PairDateChanges(std::vector<ExportRow>& toDelete,
                                        std::vector<ExportRow>& toInsert) {
    struct SameEvent {
        size_t operator()(const ExportRow& r) const noexcept {
            return ExportRowHash{}(ExportRow{{}, r.priority, r.host, r.message});
        }
        bool operator()(const ExportRow& a, const ExportRow& b) const {
            return a.priority == b.priority && a.host == b.host && a.message == b.message;
        }
    };
    std::unordered_multimap<ExportRow, size_t, SameEvent, SameEvent> waiting;
    for (size_t i = 0; i < toInsert.size(); ++i) waiting.emplace(toInsert[i], i);
    std::vector<bool> paired(toInsert.size(), false);
    std::vector<DateUpdate> updates;
    std::vector<ExportRow> keepDelete;
    for (ExportRow& row : toDelete) {
        auto it = waiting.find(row);
        if (it == waiting.end()) {
            keepDelete.push_back(std::move(row));
            continue;
        }
        paired[it->second] = true;
        updates.push_back({std::move(row), toInsert[it->second]});
        waiting.erase(it);
    }
    toDelete = std::move(keepDelete);
    std::vector<ExportRow> keepInsert;
    for (size_t i = 0; i < toInsert.size(); ++i) {
        if (!paired[i]) keepInsert.push_back(std::move(toInsert[i]));
    }
    toInsert = std::move(keepInsert);
    return updates;
}

// Sets the new date text of each pair; with `failed` a failing row is counted
// and skipped, without it the first failure ends the run.
bool RunDateUpdates(odbc::Connection& db, const std::string& quotedTable,
                    const std::vector<DateUpdate>& pairs, size_t& done, std::string& error,
                    const std::atomic<bool>* cancel, size_t* failed = nullptr) {
    if (pairs.empty()) return true;
    odbc::Statement statement(db);
    if (!statement.Prepare("UPDATE " + quotedTable +
                           " SET Occurrence = ? WHERE Occurrence = ? AND Priority = ? AND "
                           "Host = ? AND Message = ?")) {
        error = statement.error();
        return false;
    }
    for (const DateUpdate& pair : pairs) {
        if (Cancelled(cancel)) return false;
        if (statement.BindText(1, pair.to.occurrence) &&
            statement.BindText(2, pair.from.occurrence) &&
            statement.BindText(3, pair.from.priority) && statement.BindText(4, pair.from.host) &&
            statement.BindText(5, pair.from.message) && statement.Execute()) {
            ++done;
        } else {
            error = statement.error();
            if (!failed) return false;
            ++*failed;
        }
    }
    return true;
}

// Rows per multi-row INSERT: 4 parameters each stays under every driver's
// parameter limit (SQLite's old 999, SQL Server's 2100).
constexpr size_t kInsertBatch = 200;

std::string InsertSql(const std::string& quotedTable, size_t rows) {
    std::string sql =
        "INSERT INTO " + quotedTable + " (Occurrence, Priority, Host, Message) VALUES ";
    for (size_t i = 0; i < rows; ++i) sql += i ? ", (?, ?, ?, ?)" : "(?, ?, ?, ?)";
    return sql;
}

// Inserts in multi-row statements, one round trip per batch; gives up at the
// first failure (the caller rolls back).
bool InsertBatched(odbc::Connection& db, const std::string& quotedTable,
                   const std::vector<ExportRow>& rows, size_t& done, std::string& error,
                   const std::atomic<bool>* cancel) {
    odbc::Statement full(db);
    bool fullPrepared = false;
    for (size_t start = 0; start < rows.size(); start += kInsertBatch) {
        if (Cancelled(cancel)) return false;
        size_t count = std::min(kInsertBatch, rows.size() - start);
        std::optional<odbc::Statement> partial;
        odbc::Statement* statement = &full;
        if (count == kInsertBatch) {
            if (!fullPrepared && !(fullPrepared = full.Prepare(InsertSql(quotedTable, count)))) {
                error = full.error();
                return false;
            }
        } else {
            statement = &partial.emplace(db);
            if (!statement->Prepare(InsertSql(quotedTable, count))) {
                error = statement->error();
                return false;
            }
        }
        statement->ReserveParameters(count * 4);
        for (size_t i = 0; i < count; ++i) {
            const ExportRow& row = rows[start + i];
            auto base = static_cast<SQLUSMALLINT>(i * 4);
            if (!statement->BindText(base + 1, row.occurrence) ||
                !statement->BindText(base + 2, row.priority) ||
                !statement->BindText(base + 3, row.host) ||
                !statement->BindText(base + 4, row.message)) {
                error = statement->error();
                return false;
            }
        }
        if (!statement->Execute()) {
            error = statement->error();
            return false;
        }
        done += count;
    }
    return true;
}

}  // namespace

DbExportResult SyncRowsToDatabase(const std::vector<ExportRow>& rows, const std::string& dbLocation,
                                  const std::string& table, const std::atomic<bool>* cancel) {
    DbExportResult result;
    std::string connectionText = BuildConnectionText(dbLocation);
    if (connectionText.empty()) {
        result.error = "no database location";
        return result;
    }
    odbc::Connection db;
    if (!db.Open(connectionText)) {
        result.error = db.error();
        return result;
    }
    const std::string quote = db.IdentifierQuote();
    const std::string quotedTable = QuoteIdentifier(table, quote);
    if (!EnsureTable(db, table, quote, result.error)) return result;

    // Stored rows, each once; the flag tells whether the table has it.
    std::unordered_map<ExportRow, bool, ExportRowHash> stored;
    stored.reserve(rows.size());
    for (const ExportRow& row : rows) stored.emplace(row, false);

    std::vector<ExportRow> toDelete;
    {
        std::unordered_set<ExportRow, ExportRowHash> deleting;
        odbc::Statement select(db);
        if (!select.ExecDirect("SELECT Occurrence, Priority, Host, Message FROM " + quotedTable)) {
            result.error = select.error();
            return result;
        }
        ExportRow row;
        while (select.Fetch()) {
            if (!select.GetText(1, row.occurrence) || !select.GetText(2, row.priority) ||
                !select.GetText(3, row.host) || !select.GetText(4, row.message)) {
                result.error = select.error();
                return result;
            }
            auto it = stored.find(row);
            if (it != stored.end()) {
                it->second = true;
            } else if (deleting.insert(row).second) {
                toDelete.push_back(row);
            }
        }
        if (!select.error().empty()) {
            result.error = select.error();
            return result;
        }
        if (Cancelled(cancel)) return result;
    }

    // Inserted in the order the events were read.
    std::vector<ExportRow> toInsert;
    for (const ExportRow& row : rows) {
        auto it = stored.find(row);
        if (!it->second) {
            toInsert.push_back(row);
            it->second = true;  // duplicates of this row go in once
        }
    }
    result.unchanged = stored.size() - toInsert.size();
    const std::vector<DateUpdate> updates = PairDateChanges(toDelete, toInsert);
    if (toInsert.empty() && toDelete.empty() && updates.empty()) {
        result.ok = true;
        return result;
    }

    const std::string deleteSql =
        "DELETE FROM " + quotedTable +
        " WHERE Occurrence = ? AND Priority = ? AND Host = ? AND Message = ?";
    const std::string insertSql =
        "INSERT INTO " + quotedTable + " (Occurrence, Priority, Host, Message) VALUES (?, ?, ?, ?)";

    if (db.SetAutoCommit(false)) {
        size_t deleted = 0, inserted = 0, updated = 0;
        std::string error;
        bool done = RunForRows(db, deleteSql, toDelete, deleted, error, cancel) &&
                    RunDateUpdates(db, quotedTable, updates, updated, error, cancel) &&
                    InsertBatched(db, quotedTable, toInsert, inserted, error, cancel) &&
                    db.Commit();
        if (done) {
            result.ok = true;
            result.deleted = deleted;
            result.updated = updated;
            result.inserted = inserted;
            return result;
        }
        db.Rollback();
        if (Cancelled(cancel) || !db.SetAutoCommit(true)) {
            result.error = error.empty() ? db.error() : error;
            return result;
        }
    }
    // Row by row: each statement on its own, failures skipped.
    std::string error;
    size_t failed = 0;
    bool prepared =
        RunForRows(db, deleteSql, toDelete, result.deleted, error, cancel, &failed) &&
        RunDateUpdates(db, quotedTable, updates, result.updated, error, cancel, &failed) &&
        RunForRows(db, insertSql, toInsert, result.inserted, error, cancel, &failed);
    result.ok = prepared && failed == 0 && !Cancelled(cancel);
    if (failed > 0) {
        result.error = std::to_string(failed) + " of " +
                       std::to_string(toDelete.size() + updates.size() + toInsert.size()) +
                       " changes could not be written (" + error + ")";
    } else {
        result.error = error;
    }
    return result;
}

DbExportResult ExportToDatabase(const std::string& dataFolder, const std::string& dbLocation,
                                const std::string& dateTimeFormat, const std::string& table,
                                const std::atomic<bool>* cancel) {
    std::vector<ExportRow> rows;
    ExportRowMaker maker(dateTimeFormat);
    ForEachStoredLine(dataFolder, [&](std::string_view line) {
        maker.Make(line, rows.emplace_back());
        return !Cancelled(cancel);
    });
    if (Cancelled(cancel)) return {};
    return SyncRowsToDatabase(rows, dbLocation, table, cancel);
}

}  // namespace corvane
