// Database export of 100,000 stored events (or as many as the first argument
// says) into SQLite and PostgreSQL: first run into an empty table, a re-run
// with nothing changed (incremental), a full re-sync with nothing changed
// (what runs when the sync state is lost, daily, or after the date format
// changed), and a run after 1,000 events were removed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench_events.h"
#include "engine/log_store.h"
#include "export/db_export.h"
#include "export/db_sync_state.h"
#include "export/odbc.h"

using namespace corvane;

namespace {

void Report(const char* what, const bench::Stopwatch& watch, const DbExportResult& r) {
    std::printf("  %-28s %7.3f s  (+%zu -%zu =%zu)%s%s\n", what, watch.Seconds(), r.inserted,
                r.deleted, r.unchanged, r.ok ? "" : "  FAILED: ", r.ok ? "" : r.error.c_str());
}

// Drops the first `count` lines of the first log file.
void RemoveEvents(const std::string& folder, size_t count) {
    size_t seen = 0;
    logstore::Rewrite(logstore::ListLogFiles(folder).front(),
                      [&](std::string_view) { return seen++ >= count; });
}

void RunTarget(const char* name, const std::string& location, const std::string& table,
               size_t count) {
    std::string data = bench::MakeTempFolder("corvane-dbbench");
    bench::GenerateEvents(data, count, 10, 1720000000, 0, 0);
    std::printf("%s, %zu events:\n", name, count);
    const char* format = "%d.%m.%Y %H:%M:%S";
    {
        bench::Stopwatch w;
        Report("first export (empty table)", w, ExportToDatabase(data, location, format, table));
    }
    {
        bench::Stopwatch w;
        Report("re-run, nothing changed", w, ExportToDatabase(data, location, format, table));
    }
    std::filesystem::remove(DbSyncStatePath(data));
    {
        bench::Stopwatch w;
        Report("full re-sync, nothing changed", w, ExportToDatabase(data, location, format, table));
    }
    RemoveEvents(data, 1000);
    {
        bench::Stopwatch w;
        Report("after 1,000 removals", w, ExportToDatabase(data, location, format, table));
    }
    std::filesystem::remove_all(data);
}

}  // namespace

int main(int argc, char** argv) {
    size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    std::string folder = bench::MakeTempFolder("corvane-dbbench-sqlite");
    RunTarget("SQLite", "Driver=SQLite3;Database=" + folder + "/events.db;", "Corvane", count);
    std::filesystem::remove_all(folder);

    const char* env = std::getenv("CORVANE_PG_CONNECTION");
    std::string pg = env && *env ? env
                                 : "Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=5432;"
                                   "Database=corvane_test;Uid=corvane_test;Pwd=corvane_test;";
    std::string table = "Corvane_bench_" + std::to_string(getpid());
    odbc::Connection probe;
    if (!probe.Open(pg, 5)) {
        std::printf("PostgreSQL: not reachable (%s), skipped\n", probe.error().c_str());
        return 0;
    }
    RunTarget("PostgreSQL", pg, table, count);
    odbc::Statement drop(probe);
    drop.ExecDirect("DROP TABLE \"" + table + "\"");
    return 0;
}
