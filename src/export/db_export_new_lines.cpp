/*
 * Inserts only the rows of log lines added since the last recorded sync, or reports that a full
 * sync is needed. SyncNewLines plans the files against the saved state, checks that the saved
 * probe row is still in the table, then runs NewLinesRun::Apply inside one transaction. If that
 * fails, it rolls back and redoes the pass statement by statement. Apply reads each file from its
 * saved offset in batches. Flush asks the table which rows of a batch's date texts exist and
 * inserts the others. On success the state takes the new offsets, row count, stray flag and probe.
 */
#include "export/db_export_new_lines.h"

#include <unordered_map>
#include <unordered_set>

#include "engine/log_store.h"
#include "export/db_export_days.h"
#include "export/db_table.h"
#include "export/row_digest.h"
#include "platform/paths.h"

namespace corvane {
namespace {

// Lines per batch; each batch costs one table query over its distinct date texts.
constexpr size_t kBatchRows = 2000;
// Past this many new rows a full sync, bounded by its digests, costs no more
// and keeps memory bounded.
constexpr size_t kMostNewRows = 1'000'000;

// True when the table still holds the row; someone else emptied or pruned
// it otherwise.
// Whether the table has `row`.
Result<bool> TableHolds(odbc::Connection& db, const std::string& quotedTable,
                        const ExportRow& row) {
    // All four columns are matched, each as a bound parameter; one fetched row is enough to
    // answer.
    odbc::Statement select(db);
    if (!select.Prepare("SELECT Occurrence FROM " + quotedTable +
                        " WHERE Occurrence = ? AND Priority = ? AND Host = ? AND Message = ?") ||
        !select.BindText(1, row.occurrence) || !select.BindText(2, row.priority) ||
        !select.BindText(3, row.host) || !select.BindText(4, row.message) || !select.Execute()) {
        return Fail(select.error());
    }
    const bool holds = select.Fetch();
    // Fetch returning false with no error means no row; with an error, the query failed.
    if (!holds && !select.error().empty()) return Fail(select.error());
    return holds;
}

struct FileToRead {
    std::string path;
    SyncedFile from;  // offset 0 and no identity for a file not synced before
    // True when the state has this file, so its identity is checked before reading on from the
    // offset.
    bool known = false;
};

// The files and where their new lines begin; false (with why) when a synced
// file was rewritten or deleted, which only a full sync can follow.
bool PlanFiles(const std::string& dataFolder, const DbSyncState& state,
               std::vector<FileToRead>& plan, std::string& why) {
    // Names point into state.files; each name matched by a file on disk is erased, so whatever is
    // left was deleted.
    std::unordered_map<std::string, const SyncedFile*> synced;
    for (const SyncedFile& f : state.files) synced.emplace(f.name, &f);
    for (const std::string& path : logstore::ListLogFiles(dataFolder)) {
        FileToRead file;
        file.path = path;
        file.from.name = platform::FileNameOf(path);
        auto it = synced.find(file.from.name);
        if (it != synced.end()) {
            // A synced file resumes from its saved offset and is later checked against its saved
            // device and inode.
            file.from = *it->second;
            file.known = true;
            synced.erase(it);
        }
        plan.push_back(std::move(file));
    }
    // Any name left is a synced file missing from disk; the first one in hash order is named in
    // why.
    if (!synced.empty()) {
        why = synced.begin()->first + " was deleted";
        return false;
    }
    return true;
}

class NewLinesRun {
public:
    NewLinesRun(odbc::Connection& db, const std::string& quotedTable,
                const std::string& dateTimeFormat, const std::atomic<bool>* cancel)
        : db_(db), table_(quotedTable), format_(dateTimeFormat), cancel_(cancel) {}

    // One pass over the new lines into the writer.
    NewLinesOutcome Apply(const std::vector<FileToRead>& plan, TableWriter& writer,
                          std::string& why) {
        // These are reset because SyncNewLines may call Apply a second time after a rollback.
        seen_.clear();
        files_.clear();
        strays_ = false;
        last_.reset();
        ExportRowMaker maker(format_);
        for (const FileToRead& file : plan) {
            logstore::LineReader reader;
            // The file is opened at the saved offset, which is 0 for a new file; a file that
            // cannot be opened is not added to files_.
            if (!reader.Open(file.path, file.from.offset)) continue;  // gone meanwhile: next run
            // A different device or inode, or a size below the saved offset, means the lines
            // already synced are no longer the ones in the file.
            if (file.known &&
                (reader.device() != file.from.device || reader.inode() != file.from.inode ||
                 reader.size() < file.from.offset)) {
                why = file.from.name + " was rewritten";
                return NewLinesOutcome::NeedsFull;
            }
            const auto day = LogFileDay(file.from.name);
            std::string_view line;
            while (reader.Next(line)) {
                if (line.empty()) continue;
                batch_.emplace_back();
                maker.Make(line, batch_.back());
                // A row whose time lies outside the day its name gives, or a file named otherwise,
                // sets strays_; the saved flag later stops rewritten days from being resynced by
                // their date texts alone.
                if (!day || maker.time() < day->first || maker.time() >= day->second) {
                    strays_ = true;
                }
                if (batch_.size() == kBatchRows) {
                    const NewLinesOutcome out = Flush(writer, why);
                    if (out != NewLinesOutcome::Synced) return out;
                }
            }
            if (reader.failed()) {
                writer.error = "cannot read " + file.from.name;
                return NewLinesOutcome::Failed;
            }
            // A file is recorded only after it was read to the end, with the offset the reader
            // stops at, so the next run resumes there.
            files_.push_back({file.from.name, reader.device(), reader.inode(), reader.resumeAt()});
        }
        const NewLinesOutcome out = Flush(writer, why);
        if (out != NewLinesOutcome::Synced) return out;
        // The writer may hold inserts back; they must reach the table before the caller commits.
        return writer.FlushInserts() ? NewLinesOutcome::Synced : NewLinesOutcome::Failed;
    }

    const std::vector<SyncedFile>& files() const { return files_; }
    const std::optional<ExportRow>& lastInserted() const { return last_; }
    bool strays() const { return strays_; }

private:
    NewLinesOutcome Flush(TableWriter& writer, std::string& why) {
        if (batch_.empty()) return NewLinesOutcome::Synced;
        if (cancel_ && cancel_->load()) {
            writer.error = "cancelled";
            return NewLinesOutcome::Failed;
        }
        // Adjacent repeats are dropped cheaply here, and the sort removes the rest, leaving each
        // distinct date text once.
        std::vector<std::string> texts;
        for (const ExportRow& row : batch_) {
            if (texts.empty() || texts.back() != row.occurrence) texts.push_back(row.occurrence);
        }
        std::sort(texts.begin(), texts.end());
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
        // Inserts gathered so far must be in the table before it is asked.
        std::unordered_set<RowDigest, RowDigestHash> present;
        if (!writer.FlushInserts()) return NewLinesOutcome::Failed;
        // Every table row with one of these texts is fetched, but only its digest is kept.
        const Result<bool> looked =
            ForEachRowWithDates(db_, table_, texts, [&](const ExportRow& row) {
                present.insert(hasher_.Row(row));
                return true;
            });
        if (!looked) {
            writer.error = looked.error();
            return NewLinesOutcome::Failed;
        }
        for (const ExportRow& row : batch_) {
            const RowDigest digest = hasher_.Row(row);
            // seen_ spans the whole pass, so a line repeated in the run is inserted once even
            // across batches.
            if (present.count(digest) || !seen_.insert(digest).second) continue;
            if (!writer.Insert(row)) return NewLinesOutcome::Failed;
            last_ = row;
        }
        batch_.clear();
        // The check runs after each batch, so a run can pass the limit by up to one batch before
        // it stops.
        if (seen_.size() > kMostNewRows) {
            why = "more than " + std::to_string(kMostNewRows) + " new rows";
            return NewLinesOutcome::NeedsFull;
        }
        return NewLinesOutcome::Synced;
    }

    odbc::Connection& db_;
    const std::string& table_;
    const std::string& format_;
    const std::atomic<bool>* cancel_;
    RowHasher hasher_;
    std::vector<ExportRow> batch_;
    std::unordered_set<RowDigest, RowDigestHash> seen_;
    std::vector<SyncedFile> files_;
    std::optional<ExportRow> last_;
    bool strays_ = false;
};

}  // namespace

NewLinesOutcome SyncNewLines(odbc::Connection& db, const std::string& quotedTable,
                             const std::string& dataFolder, const std::string& dateTimeFormat,
                             DbSyncState& state, DbExportResult& result, std::string& why,
                             const std::atomic<bool>* cancel) {
    std::vector<FileToRead> plan;
    if (!PlanFiles(dataFolder, state, plan, why)) return NewLinesOutcome::NeedsFull;
    // The probe is the last row a sync inserted; if the table no longer has it, rows were removed
    // by others and only a full sync restores them.
    if (state.probe) {
        const Result<bool> holds = TableHolds(db, quotedTable, *state.probe);
        if (!holds) {
            result.error = holds.error();
            return NewLinesOutcome::Failed;
        }
        if (!*holds) {
            why = "the table lost rows";
            return NewLinesOutcome::NeedsFull;
        }
    }

    NewLinesRun run(db, quotedTable, dateTimeFormat, cancel);
    auto finish = [&](const TableWriter& writer) {
        result.inserted = writer.inserted;
        // unchanged is the row count from before this run; state.rows then grows by the rows just
        // inserted.
        result.unchanged = static_cast<size_t>(state.rows);
        state.rows += writer.inserted;
        // The list is replaced by the files just read, so a file that could not be opened drops
        // out of the state.
        state.files = run.files();
        if (run.strays()) state.strays = true;
        if (run.lastInserted()) state.probe = run.lastInserted();
    };
    // If autocommit cannot be turned off, only the statement-by-statement pass below runs.
    if (db.SetAutoCommit(false)) {
        TableWriter writer(db, quotedTable, false);
        const NewLinesOutcome out = run.Apply(plan, writer, why);
        if (out == NewLinesOutcome::Synced && db.Commit()) {
            finish(writer);
            result.ok = true;
            return out;
        }
        db.Rollback();
        // Autocommit comes back before either way on: the full sync or the one-by-one retry.
        db.SetAutoCommit(true);
        // A full sync compares the whole table, so nothing of this pass needs keeping.
        if (out == NewLinesOutcome::NeedsFull) return out;
        // When cancelled, the run stops here with no retry.
        if (cancel && cancel->load()) {
            result.error = writer.error;
            return NewLinesOutcome::Failed;
        }
    }
    // One by one: a row the table cannot hold is counted and skipped.
    TableWriter writer(db, quotedTable, true);
    // Apply clears its per-pass state, so this pass reads the files again from the planned
    // offsets.
    const NewLinesOutcome out = run.Apply(plan, writer, why);
    if (out != NewLinesOutcome::Synced) {
        result.error = writer.error;
        return out;  // the next run reads the same lines again
    }
    finish(writer);
    // ok is true only when no statement failed; the failed rows stay skipped, because finish
    // already moved the state past their lines.
    result.ok = writer.failed == 0;
    if (writer.failed > 0) {
        result.error = std::to_string(writer.failed) + " of " +
                       std::to_string(writer.failed + writer.inserted) +
                       " new rows could not be written (" + writer.error + ")";
    }
    return NewLinesOutcome::Synced;
}

}  // namespace corvane
