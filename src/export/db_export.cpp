#include "export/db_export.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include <unordered_set>

#include "engine/record_spill.h"
#include "export/connection_text.h"
#include "export/database_file.h"
#include "export/odbc.h"
#include "export/row_digest.h"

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

// Rows per multi-row INSERT: 4 parameters each stays under every driver's
// parameter limit (SQLite's old 999, SQL Server's 2100).
constexpr size_t kInsertBatch = 200;

std::string InsertSql(const std::string& quotedTable, size_t rows) {
    std::string sql =
        "INSERT INTO " + quotedTable + " (Occurrence, Priority, Host, Message) VALUES ";
    for (size_t i = 0; i < rows; ++i) sql += i ? ", (?, ?, ?, ?)" : "(?, ?, ?, ?)";
    return sql;
}

// The statements that change the table. In a transaction (`oneByOne` false)
// the first failure stops the run, to be rolled back; one by one, a failing
// statement is counted and the next goes on.
class TableWriter {
public:
    TableWriter(odbc::Connection& db, std::string quotedTable, bool oneByOne)
        : db_(db), table_(std::move(quotedTable)), oneByOne_(oneByOne) {}

    bool Insert(const ExportRow& row) {
        if (oneByOne_) {
            return Run(single_,
                       "INSERT INTO " + table_ +
                           " (Occurrence, Priority, Host, Message) VALUES (?, ?, ?, ?)",
                       {row.occurrence, row.priority, row.host, row.message}, inserted);
        }
        batch_.push_back(row);
        return batch_.size() < kInsertBatch || FlushInserts();
    }
    bool Update(const ExportRow& from, const std::string& occurrence) {
        return Run(update_,
                   "UPDATE " + table_ +
                       " SET Occurrence = ? WHERE Occurrence = ? AND Priority = ? AND Host = ? "
                       "AND Message = ?",
                   {occurrence, from.occurrence, from.priority, from.host, from.message}, updated);
    }
    bool Delete(const ExportRow& row) {
        return Run(delete_,
                   "DELETE FROM " + table_ +
                       " WHERE Occurrence = ? AND Priority = ? AND Host = ? AND Message = ?",
                   {row.occurrence, row.priority, row.host, row.message}, deleted);
    }
    // The inserts still gathered, in one multi-row statement.
    bool FlushInserts() {
        if (batch_.empty()) return true;
        odbc::Statement partial(db_);
        odbc::Statement& statement = batch_.size() == kInsertBatch ? full_ : partial;
        const bool prepared = &statement == &full_ ? fullPrepared_ : false;
        if (!prepared && !statement.Prepare(InsertSql(table_, batch_.size()))) {
            error = statement.error();
            return false;
        }
        if (&statement == &full_) fullPrepared_ = true;
        statement.ReserveParameters(batch_.size() * 4);
        for (size_t i = 0; i < batch_.size(); ++i) {
            const auto base = static_cast<SQLUSMALLINT>(i * 4);
            const ExportRow& row = batch_[i];
            if (!statement.BindText(base + 1, row.occurrence) ||
                !statement.BindText(base + 2, row.priority) ||
                !statement.BindText(base + 3, row.host) ||
                !statement.BindText(base + 4, row.message)) {
                error = statement.error();
                return false;
            }
        }
        if (!statement.Execute()) {
            error = statement.error();
            return false;
        }
        inserted += batch_.size();
        batch_.clear();
        return true;
    }

    size_t inserted = 0, updated = 0, deleted = 0, failed = 0;
    std::string error;

private:
    struct Prepared {
        std::unique_ptr<odbc::Statement> statement;
    };
    bool Run(Prepared& p, const std::string& sql, std::initializer_list<std::string_view> values,
             size_t& done) {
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
        for (std::string_view value : values) ok = ok && p.statement->BindText(++index, value);
        if (ok && p.statement->Execute()) {
            ++done;
            return true;
        }
        error = p.statement->error();
        if (!oneByOne_) return false;
        ++failed;
        return true;
    }

    odbc::Connection& db_;
    std::string table_;
    bool oneByOne_;
    std::vector<ExportRow> batch_;
    odbc::Statement full_{db_};
    bool fullPrepared_ = false;
    Prepared single_, update_, delete_;
};

// A table row kept apart (spilled) because no stored event has it: deleted,
// or given a new date text when its event is stored with another one.
struct Candidate {
    RowDigest event;
    uint64_t row;  // part of the row's digest: twins in the table go once
    uint64_t at;   // where the row is in the spill
};

std::string EncodeRow(const ExportRow& row) {
    std::string out;
    for (const std::string* field : {&row.occurrence, &row.priority, &row.host, &row.message}) {
        const uint32_t n = static_cast<uint32_t>(field->size());
        char length[4];
        std::memcpy(length, &n, 4);
        out.append(length, 4);
        out += *field;
    }
    return out;
}

bool DecodeRow(std::string_view in, ExportRow& row) {
    for (std::string* field : {&row.occurrence, &row.priority, &row.host, &row.message}) {
        uint32_t n = 0;
        if (in.size() < 4) return false;
        std::memcpy(&n, in.data(), 4);
        in.remove_prefix(4);
        if (in.size() < n) return false;
        field->assign(in.substr(0, n));
        in.remove_prefix(n);
    }
    return true;
}

// The stored rows by digest, each once; which of them the table holds.
class StoredRows {
public:
    void Add(const RowDigest& d) { rows_.push_back(d); }
    void Seal() {
        std::sort(rows_.begin(), rows_.end());
        rows_.erase(std::unique(rows_.begin(), rows_.end()), rows_.end());
        rows_.shrink_to_fit();
        present_.assign(rows_.size(), false);
    }
    // Marks a row of the table; false when no stored event has it.
    bool MarkPresent(const RowDigest& d) {
        auto it = std::lower_bound(rows_.begin(), rows_.end(), d);
        if (it == rows_.end() || *it != d) return false;
        present_[static_cast<size_t>(it - rows_.begin())] = true;
        return true;
    }
    // A stored row about to go into the table: false when it is there
    // already (or went in this run). Rows stored since Seal count too.
    bool Take(const RowDigest& d) {
        auto it = std::lower_bound(rows_.begin(), rows_.end(), d);
        if (it == rows_.end() || *it != d) return extra_.insert(d).second;
        std::vector<bool>::reference slot = present_[static_cast<size_t>(it - rows_.begin())];
        if (slot) return false;
        slot = true;
        return true;
    }
    size_t size() const { return rows_.size(); }
    size_t PresentCount() const {
        return static_cast<size_t>(std::count(present_.begin(), present_.end(), true));
    }
    // For a second try after a rollback.
    std::vector<bool> Save() const { return present_; }
    void Restore(std::vector<bool> saved) {
        present_ = std::move(saved);
        extra_.clear();
    }

private:
    std::vector<RowDigest> rows_;
    std::vector<bool> present_;
    std::unordered_set<RowDigest, RowDigestHash> extra_;
};

// Walks the stored events as rows; fn returns false to stop. False when
// stopped.
using RowWalk = std::function<bool(const std::function<bool(const ExportRow&)>& fn)>;

// The run, in bounded memory: the stored rows are walked twice and only
// their digests are kept; the table is read once and only the rows that no
// stored event has are set aside, on disk.
DbExportResult SyncToTable(const RowWalk& walk, const std::string& spillFolder,
                           const std::string& dbLocation, const std::string& table,
                           const std::atomic<bool>* cancel) {
    DbExportResult result;
    RowHasher hasher;
    StoredRows stored;
    if (!walk([&](const ExportRow& row) {
            stored.Add(hasher.Row(row));
            return !Cancelled(cancel);
        })) {
        return result;
    }
    stored.Seal();

    std::string connectionText = BuildConnectionText(dbLocation);
    if (connectionText.empty()) {
        result.error = "no database location";
        return result;
    }
    const std::string file = LocalDatabaseFile(connectionText);
    if (!file.empty() && !PrepareLocalDatabaseFile(file, &result.error)) return result;
    odbc::Connection db;
    if (!db.Open(connectionText)) {
        result.error = db.error();
        return result;
    }
    const std::string quote = db.IdentifierQuote();
    const std::string quotedTable = QuoteIdentifier(table, quote);
    if (!EnsureTable(db, table, quote, result.error)) return result;

    RecordSpill spill(spillFolder);
    std::vector<Candidate> candidates;
    {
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
            const RowDigest digest = hasher.Row(row);
            if (stored.MarkPresent(digest)) continue;
            candidates.push_back({hasher.Event(row), digest.low, spill.Add(EncodeRow(row))});
            if (Cancelled(cancel)) return result;
        }
        if (!select.error().empty()) {
            result.error = select.error();
            return result;
        }
    }
    // Grouped by event, in table order within a group; twins go once.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.event, a.row, a.at) < std::tie(b.event, b.row, b.at);
    });
    candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                 [](const Candidate& a, const Candidate& b) {
                                     return a.event == b.event && a.row == b.row;
                                 }),
                     candidates.end());
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         return a.event != b.event ? a.event < b.event : a.at < b.at;
                     });
    result.unchanged = stored.PresentCount();
    if (candidates.empty() && result.unchanged == stored.size()) {
        result.ok = true;
        return result;
    }

    const std::vector<bool> before = stored.Save();
    // One pass of changes: stored rows the table lacks go in (or take over a
    // candidate of their event, by a new date text); the candidates left
    // are deleted.
    auto apply = [&](TableWriter& writer) {
        std::vector<bool> paired(candidates.size(), false);
        std::string record;
        ExportRow old;
        const bool walked = walk([&](const ExportRow& row) {
            if (Cancelled(cancel)) return false;
            if (!stored.Take(hasher.Row(row))) return true;
            const RowDigest event = hasher.Event(row);
            auto it = std::lower_bound(
                candidates.begin(), candidates.end(), event,
                [](const Candidate& c, const RowDigest& e) { return c.event < e; });
            for (; it != candidates.end() && it->event == event; ++it) {
                const size_t i = static_cast<size_t>(it - candidates.begin());
                if (paired[i]) continue;
                paired[i] = true;
                if (!spill.Read(it->at, record) || !DecodeRow(record, old)) {
                    writer.error = "cannot read back the rows set aside";
                    return false;
                }
                return writer.Update(old, row.occurrence);
            }
            return writer.Insert(row);
        });
        if (!walked || !writer.FlushInserts()) return false;
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (paired[i]) continue;
            if (Cancelled(cancel)) return false;
            if (!spill.Read(candidates[i].at, record) || !DecodeRow(record, old)) {
                writer.error = "cannot read back the rows set aside";
                return false;
            }
            if (!writer.Delete(old)) return false;
        }
        return true;
    };

    if (db.SetAutoCommit(false)) {
        TableWriter writer(db, quotedTable, false);
        if (apply(writer) && db.Commit()) {
            result.ok = true;
            result.deleted = writer.deleted;
            result.updated = writer.updated;
            result.inserted = writer.inserted;
            return result;
        }
        db.Rollback();
        if (Cancelled(cancel) || !db.SetAutoCommit(true)) {
            result.error = writer.error.empty() ? db.error() : writer.error;
            return result;
        }
        stored.Restore(before);
    }
    // One by one: each statement on its own, failures skipped.
    TableWriter writer(db, quotedTable, true);
    const bool went = apply(writer);
    result.deleted = writer.deleted;
    result.updated = writer.updated;
    result.inserted = writer.inserted;
    result.ok = went && writer.failed == 0 && !Cancelled(cancel);
    if (writer.failed > 0) {
        result.error =
            std::to_string(writer.failed) + " of " +
            std::to_string(writer.failed + writer.deleted + writer.updated + writer.inserted) +
            " changes could not be written (" + writer.error + ")";
    } else {
        result.error = writer.error;
    }
    return result;
}

}  // namespace

DbExportResult ExportToDatabase(const std::string& dataFolder, const std::string& dbLocation,
                                const std::string& dateTimeFormat, const std::string& table,
                                const std::atomic<bool>* cancel) {
    // Each walk reads the log files anew, in chunks; a row is made at a time.
    RowWalk walk = [&](const std::function<bool(const ExportRow&)>& fn) {
        ExportRowMaker maker(dateTimeFormat);
        ExportRow row;
        return ForEachStoredLine(dataFolder, [&](std::string_view line) {
            maker.Make(line, row);
            return fn(row);
        });
    };
    return SyncToTable(walk, dataFolder, dbLocation, table, cancel);
}

}  // namespace corvane
