#include "export/db_export.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <tuple>
#include <unordered_set>

#include "engine/log_store.h"
#include "engine/record_spill.h"
#include "export/connection_text.h"
#include "export/database_file.h"
#include "export/db_export_days.h"
#include "export/db_export_new_lines.h"
#include "export/db_table.h"
#include "export/odbc.h"
#include "export/row_digest.h"
#include "platform/paths.h"

namespace corvane {
namespace {

bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel && cancel->load();
}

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

// Reads the table's rows that the walk's rows are compared with: all, or
// those of one day. False when fn stopped it.
using TableScan = std::function<Result<bool>(const RowFn& fn)>;

// The comparing run, in bounded memory: the stored rows are walked twice and
// only their digests are kept; the table is read once and only the rows that
// no stored event has are set aside, on disk.
DbExportResult SyncToTable(const RowWalk& walk, const TableScan& scan,
                           const std::string& spillFolder, odbc::Connection& db,
                           const std::string& quotedTable, const std::atomic<bool>* cancel) {
    DbExportResult result;
    result.fullSync = true;
    RowHasher hasher;
    StoredRows stored;
    if (!walk([&](const ExportRow& row) {
            stored.Add(hasher.Row(row));
            return !Cancelled(cancel);
        })) {
        return result;
    }
    stored.Seal();

    RecordSpill spill(spillFolder);
    std::vector<Candidate> candidates;
    const Result<bool> scanned = scan([&](const ExportRow& row) {
        const RowDigest digest = hasher.Row(row);
        if (stored.MarkPresent(digest)) return true;
        candidates.push_back({hasher.Event(row), digest.low, spill.Add(EncodeRow(row))});
        return !Cancelled(cancel);
    });
    if (!scanned || !*scanned) {
        result.error = scanned.error();
        return result;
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

// Walks log files into rows, noting where each ended (for the next run)
// and whether an event lies outside its file's day.
class FileWalk {
public:
    FileWalk(std::vector<std::string> paths, const std::string& dateTimeFormat)
        : paths_(std::move(paths)), format_(dateTimeFormat) {}

    bool operator()(const std::function<bool(const ExportRow&)>& fn) {
        files_.clear();
        strays_ = false;
        ExportRowMaker maker(format_);
        ExportRow row;
        for (const std::string& path : paths_) {
            logstore::LineReader reader;
            if (!reader.Open(path)) continue;  // unreadable or gone: skipped
            const std::string name = platform::FileNameOf(path);
            const auto day = LogFileDay(name);
            std::string_view line;
            while (reader.Next(line)) {
                if (line.empty()) continue;
                maker.Make(line, row);
                if (!day || maker.time() < day->first || maker.time() >= day->second) {
                    strays_ = true;
                }
                if (!fn(row)) return false;
                last_ = row;
            }
            if (!reader.failed()) {
                files_.push_back({name, reader.device(), reader.inode(), reader.resumeAt()});
            }
        }
        return true;
    }

    // Of the last walk.
    const std::vector<SyncedFile>& files() const { return files_; }
    bool strays() const { return strays_; }
    const std::optional<ExportRow>& last() const { return last_; }

private:
    std::vector<std::string> paths_;
    const std::string& format_;
    std::vector<SyncedFile> files_;
    bool strays_ = false;
    std::optional<ExportRow> last_;
};

// Brings the rows of rewritten or deleted log files up to date, a day each:
// the table's rows with that day's date texts against the file as it is now.
// False (with why) when only a full sync can: the date texts do not tell the
// day, or some event lies outside its file's day.
bool SyncRewrittenDays(odbc::Connection& db, const std::string& quotedTable,
                       const std::string& dataFolder, const std::string& dateTimeFormat,
                       DbSyncState& state, const std::string& statePath, DbExportResult& result,
                       std::string& why, const std::atomic<bool>* cancel) {
    const std::vector<std::string> changed = RewrittenFiles(dataFolder, state);
    if (changed.empty()) return true;
    if (!DateTextNamesTheDay(dateTimeFormat)) {
        why = changed.front() + " changed and the date texts do not name the day";
        return false;
    }
    if (state.strays) {
        why = changed.front() + " changed and some events lie outside their file's day";
        return false;
    }
    for (const std::string& name : changed) {
        const auto day = LogFileDay(name);
        if (!day) {
            why = name + " changed";
            return false;
        }
        const std::vector<std::string> texts =
            DateTextsOfDay(day->first, day->second, dateTimeFormat);
        FileWalk walk({platform::JoinPath(dataFolder, name)}, dateTimeFormat);
        RowWalk rows = [&](const std::function<bool(const ExportRow&)>& fn) { return walk(fn); };
        TableScan scan = [&](const RowFn& fn) {
            return ForEachRowWithDates(db, quotedTable, texts, fn);
        };
        const DbExportResult dayResult =
            SyncToTable(rows, scan, dataFolder, db, quotedTable, cancel);
        result.inserted += dayResult.inserted;
        result.deleted += dayResult.deleted;
        if (!dayResult.ok) {
            result.error = dayResult.error;
            return false;
        }
        if (walk.strays()) state.strays = true;
        std::erase_if(state.files, [&](const SyncedFile& f) { return f.name == name; });
        for (const SyncedFile& f : walk.files()) state.files.push_back(f);
        state.rows += dayResult.inserted;
        state.rows -= std::min<uint64_t>(state.rows, dayResult.deleted);
        if (dayResult.deleted > 0) state.probe.reset();
        if (walk.last()) state.probe = walk.last();
        const Result<void> saved = WriteDbSyncState(statePath, state);
        if (!saved) {
            result.error = saved.error();
            return false;
        }
    }
    return true;
}

}  // namespace

DbExportResult ExportToDatabase(const std::string& dataFolder, const std::string& dbLocation,
                                const std::string& dateTimeFormat, const std::string& table,
                                const std::atomic<bool>* cancel) {
    DbExportResult result;
    const std::string connectionText = BuildConnectionText(dbLocation);
    if (connectionText.empty()) {
        result.error = "no database location";
        return result;
    }
    const std::string file = LocalDatabaseFile(connectionText);
    if (!file.empty()) {
        const Result<void> prepared = PrepareLocalDatabaseFile(file);
        if (!prepared) {
            result.error = prepared.error();
            return result;
        }
    }
    odbc::Connection db;
    if (!db.Open(connectionText)) {
        result.error = db.error();
        return result;
    }
    const std::string quote = db.IdentifierQuote();
    const std::string quotedTable = QuoteIdentifier(table, quote);
    const Result<bool> ensured = EnsureTable(db, table, quote);
    if (!ensured) {
        result.error = ensured.error();
        return result;
    }
    const bool created = *ensured;

    const std::string statePath = DbSyncStatePath(dataFolder);
    const std::string target = TargetKey(connectionText, table);
    const auto now = static_cast<int64_t>(std::time(nullptr));
    DbSyncState state;
    std::string why;
    if (created) {
        why = "the table was made anew";
    } else if (!ReadDbSyncState(statePath, state) || state.target != target) {
        why = "first run on this table";
    } else if (state.dateFormat != dateTimeFormat) {
        why = "the date format changed";
    } else if (now - state.fullSyncAt >= kFullSyncEvery || now < state.fullSyncAt) {
        why = "a day since the last full sync";
    } else if (SyncRewrittenDays(db, quotedTable, dataFolder, dateTimeFormat, state, statePath,
                                 result, why, cancel)) {
        const DbExportResult days = result;
        const NewLinesOutcome out =
            SyncNewLines(db, quotedTable, dataFolder, dateTimeFormat, state, result, why, cancel);
        result.deleted += days.deleted;
        result.inserted += days.inserted;
        if (out == NewLinesOutcome::Failed) return result;
        if (out == NewLinesOutcome::Synced) {
            // Unsaved, the next run reads these lines again and finds their rows.
            if (!WriteDbSyncState(statePath, state)) ForgetDbSyncState(statePath);
            return result;
        }
    }
    if (!result.error.empty()) return result;
    result = DbExportResult{};
    // A full sync; until it is done no older state may be trusted.
    ForgetDbSyncState(statePath);

    // Each walk reads the log files anew, in chunks; a row is made at a time.
    FileWalk walk(logstore::ListLogFiles(dataFolder), dateTimeFormat);
    RowWalk rows = [&](const std::function<bool(const ExportRow&)>& fn) { return walk(fn); };
    TableScan scan = [&](const RowFn& fn) { return ForEachTableRow(db, quotedTable, fn); };
    result = SyncToTable(rows, scan, dataFolder, db, quotedTable, cancel);
    result.reason = why;
    if (result.ok && !Cancelled(cancel)) {
        state = DbSyncState{};
        state.target = target;
        state.dateFormat = dateTimeFormat;
        state.fullSyncAt = now;
        state.rows = result.unchanged + result.inserted + result.updated;
        state.probe = walk.last();
        state.strays = walk.strays();
        state.files = walk.files();
        // Unsaved, the next run syncs in full again.
        (void)WriteDbSyncState(statePath, state);
    }
    return result;
}

}  // namespace corvane
