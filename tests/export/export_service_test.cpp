// The running service keeps the export file and the export tables equal to
// the stored events, and drops expired events on its schedule.
#include <gtest/gtest.h>

#include <set>

#include "config/settings_file.h"
#include "db_test_target.h"
#include "export/file_export.h"
#include "host/host_test_util.h"
#include "support/result.h"

using corvane::testing::Worked;

using namespace corvane;
using corvane::testing::FreeUdpPort;
using corvane::testing::Program;
using corvane::testing::ServiceProgram;
using corvane::testing::UdpSender;
using corvane::testing::WaitFor;
using exporttest::RowTuple;

namespace {

// The pattern RunService gives the service, so the expected texts match its output.
const char* kPattern = "%Y-%m-%d %H:%M:%S";

// What the exports must hold for the events stored right now.
struct Expected {
    // The whole CSV file expected, the set of expected table rows, and the number of stored lines
    // read.
    std::string csv;
    // A set, so twin events give one tuple, as they get one row in the table.
    std::set<RowTuple> rows;
    size_t lines = 0;
};

// Runs every stored line through ExportRowMaker and AppendExportLine under kPattern, so the result
// follows whatever is stored at the moment of the call.
Expected FromStoredEvents(const std::string& data) {
    Expected want;
    ExportRowMaker maker(kPattern);
    ExportRow row;
    ForEachStoredLine(data, [&](std::string_view line) {
        maker.Make(line, row);
        AppendExportLine(want.csv, ExportFileFormat::Csv, row);
        want.rows.emplace(row.occurrence, row.priority, row.host, row.message);
        ++want.lines;
        return true;
    });
    return want;
}

// Reads the four columns; an unreachable database or a missing table gives an empty set, which the
// waits treat as not yet equal.
std::set<RowTuple> TableRows(const std::string& location, const std::string& table) {
    std::set<RowTuple> rows;
    odbc::Connection db;
    if (!db.Open(location, 5)) return rows;
    odbc::Statement st(db);
    if (!st.ExecDirect("SELECT Occurrence, Priority, Host, Message FROM \"" + table + "\""))
        return rows;
    std::string a, b, c, d;
    while (st.Fetch()) {
        st.GetText(1, a), st.GetText(2, b), st.GetText(3, c), st.GetText(4, d);
        rows.emplace(a, b, c, d);
    }
    return rows;
}

class ServiceExport : public ::testing::Test {
protected:
    void SetUp() override {
        exporttest::UseUtc();
        data_ = dir_.path() + "/data";
        out_ = dir_.path() + "/out";
        exporttest::fs::create_directories(data_);
        exporttest::fs::create_directories(out_);
        // Stored long ago: the fresh 30-day rule drops it at the first pass.
        exporttest::AppendEvent(data_ + "/2023-01-01.log",
                                {"100", "Local7.Debug", "10.9.9.9", "ancient"});
    }

    // Starts the service with the settings, sends events, and waits until
    // the stored events have reached every export.
    void RunService(CCorvaneDoc doc, const std::function<bool(const Expected&)>& exported) {
        // The pattern is forced here so FromStoredEvents can predict every date text.
        doc.dateTimeFormat = kPattern;
        std::string error;
        ASSERT_TRUE(Worked(WriteSettingsFile(data_ + "/Corvane.ini", doc), error)) << error;
        const int port = FreeUdpPort();
        Program service = ServiceProgram(data_, port, dir_.path() + "/stderr", {{"TZ", "UTC"}});
        ASSERT_TRUE(service.Spawn());
        UdpSender sender(port);
        const int kEvents = 30;
        // Resent until stored: the port may not be bound yet at first.
        ASSERT_TRUE(WaitFor([&] {
            if (FromStoredEvents(data_).lines >= kEvents) return true;
            for (int i = 0; i < kEvents; ++i) {
                sender.Send("<13>event " + std::to_string(i) +
                            ", with \"quotes\" and '); DROP TABLE Corvane; --");
            }
            return WaitFor([&] { return FromStoredEvents(data_).lines >= kEvents; },
                           std::chrono::milliseconds(500));
        })) << service.Stderr();
        // The exports may need several passes to catch up; the check is repeated for up to 20
        // seconds.
        bool equal =
            WaitFor([&] { return exported(FromStoredEvents(data_)); }, std::chrono::seconds(20));
        Expected now = FromStoredEvents(data_);
        EXPECT_TRUE(equal) << service.Stderr();
        EXPECT_EQ(now.csv.find("ancient"), std::string::npos) << "the expired event is removed";
        EXPECT_GE(now.lines, static_cast<size_t>(kEvents));
        // On SIGTERM the service must exit with status 0 within 30 seconds.
        service.Signal(SIGTERM);
        EXPECT_EQ(service.WaitExit(std::chrono::seconds(30)), 0) << service.Stderr();
    }

    exporttest::TempDir dir_;
    std::string data_, out_;
};

}  // namespace

// A CSV file and a SQLite file, each with interval 0 so every pass exports.
TEST_F(ServiceExport, CsvFileAndSqliteFileFollowTheStoredEvents) {
    CCorvaneDoc doc;
    doc.exportCsv = 1;
    doc.textExportInterval = 0;
    doc.textExportFolder = out_;
    doc.exportAccess = 1;
    doc.dbExportInterval = 0;
    const std::string sqlite = "Driver=SQLite3;Database=" + out_ + "/events.db;";
    doc.dbLocation = "ODBC;DSN=CorvaneDB;" + sqlite;
    // The check also waits until the expired event is gone from the store.
    RunService(doc, [&](const Expected& want) {
        return want.lines > 0 && want.csv.find("ancient") == std::string::npos &&
               exporttest::ReadFile(out_ + "/Corvane.csv") == want.csv &&
               TableRows(sqlite, "Corvane") == want.rows;
    });
}

// Skipped or failed the same way as in the DbExport fixture.
TEST_F(ServiceExport, PostgresTableFollowsTheStoredEvents) {
    exporttest::DbTarget target("PostgreSQL");
    bool mustFail = false;
    std::string why = target.Unavailable(&mustFail);
    if (!why.empty()) {
        if (mustFail) FAIL() << why;
        GTEST_SKIP() << why << "; run scripts/start-test-services.sh or set CORVANE_PG_CONNECTION";
    }
    // The service always writes the table "Corvane"; a schema of its own keeps
    // parallel runs apart.
    const std::string schema = "e2e_" + std::to_string(getpid());
    ASSERT_TRUE(target.Execute("CREATE SCHEMA " + schema));
    // ConnSettings sets the search_path, so the table Corvane is made and read inside the schema.
    const std::string location =
        target.location() + "ConnSettings=SET search_path TO " + schema + ";";
    CCorvaneDoc doc;
    doc.exportSql = 1;
    doc.dbExportInterval = 0;
    doc.dbLocation = location;
    RunService(doc, [&](const Expected& want) {
        return want.lines > 0 && want.csv.find("ancient") == std::string::npos &&
               TableRows(location, "Corvane") == want.rows;
    });
    // CASCADE takes the table inside the schema along with it.
    target.Execute("DROP SCHEMA " + schema + " CASCADE");
}
