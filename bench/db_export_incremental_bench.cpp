// Incremental database export: 10,000 new events into a table that already
// holds 1,000,000 and then 10,000,000 rows (PostgreSQL, and SQLite). Each
// measured run goes in a child process, so its peak memory (maxrss) is its
// own; wall and CPU time are printed, CPU time being the steadier on a shared
// machine. The table is grown on the server side (rows of another year,
// which the incremental run must leave alone and never read), as a full
// export of ten million events would take the bench most of its time.
//
//   db_export_incremental_bench [new events] [sizes...]   (default 10000 1000000 10000000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench_events.h"
#include "engine/log_store.h"
#include "export/db_export.h"
#include "export/odbc.h"

using namespace corvane;

namespace {

const char* kFormat = "%d.%m.%Y %H:%M:%S";

// Runs one export in a child; prints its times and peak memory.
bool MeasuredExport(const char* what, const std::string& data, const std::string& location,
                    const std::string& table) {
    std::fflush(stdout);  // or the child prints it again
    bench::Stopwatch watch;
    const pid_t pid = fork();
    if (pid == 0) {
        DbExportResult r = ExportToDatabase(data, location, kFormat, table);
        if (!r.ok) std::fprintf(stderr, "    export failed: %s\n", r.error.c_str());
        std::printf("    %-34s +%zu rows, %s\n", what, r.inserted,
                    r.fullSync ? ("full sync: " + r.reason).c_str() : "incremental");
        std::fflush(stdout);
        _exit(r.ok ? 0 : 1);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("    %-34s wall %6.3f s, cpu %6.3f s, peak memory %6.1f MB\n", "", watch.Seconds(),
                cpu, static_cast<double>(usage.ru_maxrss) / 1024.0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

size_t CountRows(odbc::Connection& db, const std::string& quoted) {
    odbc::Statement st(db);
    std::string text;
    if (!st.ExecDirect("SELECT COUNT(*) FROM " + quoted) || !st.Fetch() || !st.GetText(1, text)) {
        return 0;
    }
    return std::strtoul(text.c_str(), nullptr, 10);
}

bool Execute(odbc::Connection& db, const std::string& sql) {
    odbc::Statement st(db);
    if (st.ExecDirect(sql)) return true;
    std::fprintf(stderr, "    %s\n", st.error().c_str());
    return false;
}

// Brings the table to `rows` rows with rows of 2019, on the server.
bool GrowTable(odbc::Connection& db, bool sqlite, const std::string& quoted, size_t have,
               size_t rows) {
    if (rows <= have) return true;
    const std::string from = std::to_string(have), to = std::to_string(rows - 1);
    if (sqlite) {
        // The driver runs a statement that begins with WITH as a query.
        return Execute(db, "INSERT INTO " + quoted + " WITH RECURSIVE n(i) AS (SELECT " + from +
                               " UNION ALL SELECT i + 1 FROM n WHERE i < " + to +
                               ") SELECT '01.01.2019 ' || i, 'User.Notice', '10.9.9.9', "
                               "'sshd[77]: Accepted publickey for admin from 192.168.1.1 port ' "
                               "|| i FROM n");
    }
    return Execute(db, "INSERT INTO " + quoted +
                           " SELECT '01.01.2019 ' || i, 'User.Notice', '10.9.9.9', "
                           "'sshd[77]: Accepted publickey for admin from 192.168.1.1 port ' || i "
                           "FROM generate_series(" +
                           from + ", " + to + ") AS i") &&
           Execute(db, "ANALYZE " + quoted);
}

void RunTarget(const char* name, const std::string& location, const std::string& table,
               size_t fresh, const std::vector<size_t>& sizes, bool sqlite) {
    std::printf("%s, %zu new events per run:\n", name, fresh);
    odbc::Connection db;
    if (!db.Open(location, 5)) {
        std::printf("  not reachable (%s), skipped\n", db.error().c_str());
        return;
    }
    const std::string quoted = "\"" + table + "\"";
    const std::string data = bench::MakeTempFolder("corvane-dbinc");
    int64_t now = 1720000000;
    bench::GenerateEvents(data, fresh, 1, now, 0, 0);
    if (!MeasuredExport("first export (makes the table)", data, location, table)) return;
    size_t have = fresh;
    for (size_t rows : sizes) {
        bench::Stopwatch grow;
        if (!GrowTable(db, sqlite, quoted, have, rows)) return;
        std::printf("  table grown to %zu rows in %.1f s\n", CountRows(db, quoted), grow.Seconds());
        have = rows;
        now += static_cast<int64_t>(fresh);
        // The new events go to a later day's file, as the engine would write them.
        const std::string more = bench::MakeTempFolder("corvane-dbinc-new");
        bench::GenerateEvents(more, fresh, 1, now, 0, 0);
        for (const auto& entry : std::filesystem::directory_iterator(more)) {
            std::string bytes;
            logstore::ReadLines(entry.path().string(), [&](std::string_view line) {
                bytes.append(line);
                bytes += "\r\r\n";
            });
            logstore::Append(data + "/2024-02-0" + std::to_string(rows % 9 + 1) + ".log", bytes);
        }
        std::filesystem::remove_all(more);
        MeasuredExport(("10,000 new, table of " + std::to_string(rows)).c_str(), data, location,
                       table);
        have += fresh;
    }
    std::filesystem::remove_all(data);
}

}  // namespace

int main(int argc, char** argv) {
    const size_t fresh = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
    std::vector<size_t> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::strtoul(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {1000000, 10000000};

    const char* env = std::getenv("CORVANE_PG_CONNECTION");
    const std::string pg = env && *env ? env
                                       : "Driver=PostgreSQL Unicode;Server=127.0.0.1;Port=5432;"
                                         "Database=corvane_test;Uid=corvane_test;Pwd=corvane_test;";
    const std::string table = "Corvane_incbench_" + std::to_string(getpid());
    RunTarget("PostgreSQL", pg, table, fresh, sizes, false);
    odbc::Connection db;
    if (db.Open(pg, 5)) Execute(db, "DROP TABLE IF EXISTS \"" + table + "\"");

    const std::string folder = bench::MakeTempFolder("corvane-dbinc-sqlite");
    RunTarget("SQLite", "Driver=SQLite3;Database=" + folder + "/events.db;", "Corvane", fresh,
              sizes, true);
    std::filesystem::remove_all(folder);
    return 0;
}
