#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "export/export_row.h"
#include "export/odbc.h"

namespace corvane {

std::string QuoteIdentifier(const std::string& name, const std::string& quote);

// Makes sure the export table exists, creating it (with an index on the
// date) when missing. Gives whether it was created.
Result<bool> EnsureTable(odbc::Connection& db, const std::string& table, const std::string& quote);

// Calls fn for the table's rows, all of them or those whose date text is one
// of `texts` (through the index on Occurrence, a statement per 200 texts).
// Gives false when fn returned false; fails with the driver's diagnostics.
using RowFn = std::function<bool(const ExportRow& row)>;
Result<bool> ForEachTableRow(odbc::Connection& db, const std::string& quotedTable, const RowFn& fn);
Result<bool> ForEachRowWithDates(odbc::Connection& db, const std::string& quotedTable,
                                 const std::vector<std::string>& texts, const RowFn& fn);

// The statements that change the table. In a transaction (`oneByOne` false)
// the first failure stops the run, to be rolled back; one by one, a failing
// statement is counted and the next goes on.
class TableWriter {
public:
    TableWriter(odbc::Connection& db, std::string quotedTable, bool oneByOne);

    bool Insert(const ExportRow& row);
    bool Update(const ExportRow& from, const std::string& occurrence);
    bool Delete(const ExportRow& row);
    // The inserts still gathered, in one multi-row statement.
    bool FlushInserts();

    size_t inserted = 0, updated = 0, deleted = 0, failed = 0;
    std::string error;

private:
    struct Prepared {
        std::unique_ptr<odbc::Statement> statement;
    };
    bool Run(Prepared& p, const std::string& sql, std::initializer_list<std::string_view> values,
             size_t& done);

    odbc::Connection& db_;
    std::string table_;
    bool oneByOne_;
    std::vector<ExportRow> batch_;
    odbc::Statement full_{db_};
    bool fullPrepared_ = false;
    Prepared single_, update_, delete_;
};

}  // namespace corvane
