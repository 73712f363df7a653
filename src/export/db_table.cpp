/*
 * Creates the export table and reads and changes its rows through ODBC. EnsureTable probes for the
 * table and creates it with four long text columns and an index on Occurrence. ForEachTableRow and
 * ForEachRowWithDates feed rows to a callback through FetchRows. TableWriter gathers inserts into
 * multi-row statements of up to 200 rows, and runs updates and deletes through statements prepared
 * once and reused. In a transaction the first failure stops a writer; one by one it counts the
 * failure and goes on.
 */
#include "export/db_table.h"

#include <algorithm>

namespace corvane {

// An empty quote leaves the name bare. A one-character quote is doubled inside the name, so a"b
// with the quote " gives "a""b". A longer quote is only put around the name.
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

namespace {

// A text type that holds a message of any length and can still be compared
// with "=" (SQL Server's TEXT cannot).
std::string LongTextType(const std::string& dbms) {
    // Matched as a substring of the driver's DBMS name; any other server gets TEXT.
    if (dbms.find("SQL Server") != std::string::npos) return "VARCHAR(MAX)";
    if (dbms.find("MySQL") != std::string::npos || dbms.find("MariaDB") != std::string::npos) {
        return "LONGTEXT";
    }
    return "TEXT";
}

}  // namespace

Result<bool> EnsureTable(odbc::Connection& db, const std::string& table, const std::string& quote) {
    const std::string quotedTable = QuoteIdentifier(table, quote);
    {
        // A query that returns no rows still fails when the table or one of its four columns is
        // missing, so success means the table is there and nothing is created. The statement
        // closes at the end of the block, before the CREATE.
        odbc::Statement probe(db);
        if (probe.ExecDirect("SELECT Occurrence, Priority, Host, Message FROM " + quotedTable +
                             " WHERE 1 = 0")) {
            return false;
        }
    }
    std::string type = LongTextType(db.DbmsName());
    odbc::Statement create(db);
    if (!create.ExecDirect("CREATE TABLE " + quotedTable + " (Occurrence " + type + ", Priority " +
                           type + ", Host " + type + ", Message " + type + ")")) {
        return Fail(create.error());
    }
    // Deletes find their rows through the date; without the index each one
    // scans the table. Servers that cannot index the long type do without.
    odbc::Statement index(db);
    index.ExecDirect("CREATE INDEX " + QuoteIdentifier(table + "_Occurrence", quote) + " ON " +
                     quotedTable + " (Occurrence)");
    // True even when the index could not be made.
    return true;
}

namespace {

// Rows per multi-row INSERT: 4 parameters each stays under every driver's
// parameter limit (SQLite's old 999, SQL Server's 2100).
constexpr size_t kInsertBatch = 200;

// Two rows give "VALUES (?, ?, ?, ?), (?, ?, ?, ?)", four parameters per row.
std::string InsertSql(const std::string& quotedTable, size_t rows) {
    std::string sql =
        "INSERT INTO " + quotedTable + " (Occurrence, Priority, Host, Message) VALUES ";
    for (size_t i = 0; i < rows; ++i) sql += i ? ", (?, ?, ?, ?)" : "(?, ?, ?, ?)";
    return sql;
}

}  // namespace

namespace {

// Date texts per look-up statement: one parameter each, under every
// driver's parameter limit.
constexpr size_t kLookupTexts = 200;

// False when fn stopped the rows.
Result<bool> FetchRows(odbc::Statement& select, const RowFn& fn) {
    // One row object is refilled on every fetch, so fn must copy whatever it keeps.
    ExportRow row;
    while (select.Fetch()) {
        if (!select.GetText(1, row.occurrence) || !select.GetText(2, row.priority) ||
            !select.GetText(3, row.host) || !select.GetText(4, row.message)) {
            return Fail(select.error());
        }
        if (!fn(row)) return false;
    }
    // Fetch gives false both at the end and on failure; a non-empty error tells the two apart.
    if (!select.error().empty()) return Fail(select.error());
    return true;
}

}  // namespace

Result<bool> ForEachTableRow(odbc::Connection& db, const std::string& quotedTable,
                             const RowFn& fn) {
    odbc::Statement select(db);
    if (!select.ExecDirect("SELECT Occurrence, Priority, Host, Message FROM " + quotedTable)) {
        return Fail(select.error());
    }
    return FetchRows(select, fn);
}

Result<bool> ForEachRowWithDates(odbc::Connection& db, const std::string& quotedTable,
                                 const std::vector<std::string>& texts, const RowFn& fn) {
    // 450 texts run as three statements of 200, 200 and 50 parameters. No texts run no statement
    // and give true.
    for (size_t start = 0; start < texts.size(); start += kLookupTexts) {
        const size_t n = std::min(kLookupTexts, texts.size() - start);
        std::string sql = "SELECT Occurrence, Priority, Host, Message FROM " + quotedTable +
                          " WHERE Occurrence IN (";
        for (size_t i = 0; i < n; ++i) sql += i ? ", ?" : "?";
        sql += ")";
        odbc::Statement select(db);
        if (!select.Prepare(sql)) return Fail(select.error());
        select.ReserveParameters(n);
        for (size_t i = 0; i < n; ++i) {
            if (!select.BindText(static_cast<SQLUSMALLINT>(i + 1), texts[start + i])) {
                return Fail(select.error());
            }
        }
        if (!select.Execute()) return Fail(select.error());
        Result<bool> fetched = FetchRows(select, fn);
        // Stops at the first failing chunk, or when fn stops the rows, and gives that result
        // unchanged.
        if (!fetched || !*fetched) return fetched;
    }
    return true;
}

TableWriter::TableWriter(odbc::Connection& db, std::string quotedTable, bool oneByOne)
    : db_(db), table_(std::move(quotedTable)), oneByOne_(oneByOne) {}

// One by one, each row is inserted at once through its own reused statement. Otherwise rows gather
// in batch_ and a full batch of 200 is flushed here, so the caller must call FlushInserts for the
// rest.
bool TableWriter::Insert(const ExportRow& row) {
    if (oneByOne_) {
        return Run(
            single_,
            "INSERT INTO " + table_ + " (Occurrence, Priority, Host, Message) VALUES (?, ?, ?, ?)",
            {row.occurrence, row.priority, row.host, row.message}, inserted);
    }
    batch_.push_back(row);
    return batch_.size() < kInsertBatch || FlushInserts();
}

// Changes the date of every row equal to from in all four fields; updated counts statements run,
// not rows changed.
bool TableWriter::Update(const ExportRow& from, const std::string& occurrence) {
    return Run(update_,
               "UPDATE " + table_ +
                   " SET Occurrence = ? WHERE Occurrence = ? AND Priority = ? AND Host = ? "
                   "AND Message = ?",
               {occurrence, from.occurrence, from.priority, from.host, from.message}, updated);
}

// Removes every row equal to row in all four fields, so duplicates go together; deleted counts
// statements, not rows.
bool TableWriter::Delete(const ExportRow& row) {
    return Run(delete_,
               "DELETE FROM " + table_ +
                   " WHERE Occurrence = ? AND Priority = ? AND Host = ? AND Message = ?",
               {row.occurrence, row.priority, row.host, row.message}, deleted);
}

bool TableWriter::FlushInserts() {
    if (batch_.empty()) return true;
    odbc::Statement partial(db_);
    // Full batches share the member statement, prepared once for 200 rows and then reused. A
    // smaller last batch gets a statement prepared for its own size.
    odbc::Statement& statement = batch_.size() == kInsertBatch ? full_ : partial;
    const bool prepared = &statement == &full_ ? fullPrepared_ : false;
    if (!prepared && !statement.Prepare(InsertSql(table_, batch_.size()))) {
        error = statement.error();
        return false;
    }
    if (&statement == &full_) fullPrepared_ = true;
    statement.ReserveParameters(batch_.size() * 4);
    for (size_t i = 0; i < batch_.size(); ++i) {
        // Row i takes parameters 4i+1 to 4i+4: the third row (i = 2) binds 9 to 12.
        const auto base = static_cast<SQLUSMALLINT>(i * 4);
        const ExportRow& row = batch_[i];
        if (!statement.BindText(base + 1, row.occurrence) ||
            !statement.BindText(base + 2, row.priority) ||
            !statement.BindText(base + 3, row.host) || !statement.BindText(base + 4, row.message)) {
            error = statement.error();
            return false;
        }
    }
    // On failure the batch stays gathered and error holds the driver's text.
    if (!statement.Execute()) {
        error = statement.error();
        return false;
    }
    // Counted only after Execute succeeds; the batch is then emptied for the next rows.
    inserted += batch_.size();
    batch_.clear();
    return true;
}

bool TableWriter::Run(Prepared& p, const std::string& sql,
                      std::initializer_list<std::string_view> values, size_t& done) {
    // Each Prepared slot prepares its statement on first use and keeps it. A failed Prepare drops
    // it, so the next call prepares again, and gives false in either mode.
    if (!p.statement) {
        p.statement = std::make_unique<odbc::Statement>(db_);
        if (!p.statement->Prepare(sql)) {
            error = p.statement->error();
            p.statement.reset();
            return false;  // not even one by one can this go on
        }
    }
    SQLUSMALLINT index = 0;
    bool ok = true;
    // Binding stops at the first failure, and the statement is then not executed.
    for (std::string_view value : values) ok = ok && p.statement->BindText(++index, value);
    if (ok && p.statement->Execute()) {
        ++done;
        return true;
    }
    error = p.statement->error();
    // In a transaction any failure gives false to stop the run. One by one it is counted in failed
    // and the caller goes on, with error holding the last driver text.
    if (!oneByOne_) return false;
    ++failed;
    return true;
}

}  // namespace corvane
