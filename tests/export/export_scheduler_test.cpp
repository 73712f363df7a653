/*
 * Tests the pass-driven scheduler that starts file and database exports. ExportDue decides from
 * the current time, the time of the last run and the interval in minutes; CExportScheduler::OnPass
 * starts a due export with the settings passed in, and WaitForWorkers lets the test read the
 * finished output. The sink takes monitor messages, which NullSink drops.
 */
#include "export/export_scheduler.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "db_test_target.h"

using namespace corvane;
using namespace corvane::exporttest;

namespace {

class NullSink : public IMonitorSink {
public:
    void Send(std::string_view) override {}
};

}  // namespace

TEST(ExportDue, Table) {
    struct Case {
        int64_t now, last;
        int minutes;
        bool due;
    } cases[] = {
        {1700000000, 0, 5, true},                  // first pass after start
        {36000 + 299, 36000, 5, false},            // 10:04:59 after 10:00:00
        {36000 + 300, 36000, 5, true},             // 10:05:00
        {36000, 36000, 0, true},                   // interval 0: every pass
        {36000 - 3600, 36000, 5, true},            // clock set back
        {36000 + 59940 * 60, 36000, 59940, true},  // largest page value, no overflow
        {36000 + 59940 * 60 - 1, 36000, 59940, false},
    };
    // Due once now minus last reaches minutes times 60: 299 seconds of a 5-minute interval are not
    // enough, 300 are. A last of 0 means no run yet, a now before last counts as due, and 59940
    // minutes times 60 still computes without overflow.
    for (const Case& c : cases) {
        EXPECT_EQ(ExportDue(c.now, c.last, c.minutes), c.due) << c.now << " " << c.last;
    }
}

// The first pass exports at once, a pass 299 seconds later is not yet due, one 300 seconds later
// is.
TEST(CExportScheduler, FileExportStartsAtOnceThenByInterval) {
    UseUtc();
    TempDir data, out;
    fs::path log = data / "2023-11-14.log";
    AppendEvent(log, {"1700000000", "User.Notice", "h", "one, with comma"});

    CCorvaneDoc settings;
    settings.dateTimeFormat = "%H:%M:%S";
    settings.exportText = 1;
    settings.exportCsv = 1;  // both set: the CSV file is written
    settings.textExportInterval = 5;
    settings.textExportFolder = out.path();
    NullSink sink;
    CExportScheduler scheduler(data.path());

    const int64_t t0 = 1700000000;
    scheduler.OnPass(t0, settings, sink);
    scheduler.WaitForWorkers();
    // CSV quotes the message holding a comma and ends each line with CR LF.
    EXPECT_EQ(ReadFile(out / "Corvane.csv"), "22:13:20,User.Notice,h,\"one, with comma\"\r\n");
    EXPECT_FALSE(fs::exists(out / "Corvane.txt"));

    AppendEvent(log, {"1700000001", "User.Notice", "h", "two"});
    scheduler.OnPass(t0 + 299, settings, sink);
    scheduler.WaitForWorkers();
    EXPECT_EQ(ReadFile(out / "Corvane.csv"), "22:13:20,User.Notice,h,\"one, with comma\"\r\n");

    scheduler.OnPass(t0 + 300, settings, sink);
    scheduler.WaitForWorkers();
    EXPECT_EQ(ReadFile(out / "Corvane.csv"),
              "22:13:20,User.Notice,h,\"one, with comma\"\r\n22:13:21,User.Notice,h,two\r\n");

    settings.exportText = settings.exportCsv = 0;  // switched off: nothing more is written
    AppendEvent(log, {"1700000002", "User.Notice", "h", "three"});
    scheduler.OnPass(t0 + 10000, settings, sink);
    scheduler.WaitForWorkers();
    // A due pass with both formats off writes nothing, so the file keeps its old content.
    EXPECT_EQ(ReadFile(out / "Corvane.csv").find("three"), std::string::npos);
}

// A file export that is due while the previous one still runs waits for it:
// the log file is held locked while the passes come. Both lines are there
// before the first run starts, as a reader takes the file's size when it
// opens it.
TEST(CExportScheduler, DueExportWaitsForTheRunningOne) {
    UseUtc();
    TempDir data, out;
    fs::path log = data / "2023-11-14.log";
    AppendEvent(log, {"1700000000", "User.Notice", "h", "one"});
    CCorvaneDoc settings;
    settings.exportText = 1;
    settings.textExportInterval = 0;
    settings.textExportFolder = out.path();
    settings.dateTimeFormat = "%S";
    NullSink sink;
    CExportScheduler scheduler(data.path());

    // An exclusive flock on the log is held while the second line is appended and while the passes
    // come, so the started run cannot finish and the fifty later passes find it still running.
    int fd = ::open(log.c_str(), O_RDWR | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // 31 bytes: the line with its CR CR LF ending.
    EXPECT_EQ(::write(fd, "1700000001,User.Notice,h,two\r\r\n", 31), 31);
    scheduler.OnPass(100, settings, sink);                                   // starts
    for (int i = 0; i < 50; ++i) scheduler.OnPass(101 + i, settings, sink);  // all skipped
    ::flock(fd, LOCK_UN);
    ::close(fd);
    scheduler.WaitForWorkers();
    // One run wrote the file; no second run interleaved with it.
    EXPECT_EQ(ReadFile(out / "Corvane.txt"),
              "20\tUser.Notice\th\tone\r\n21\tUser.Notice\th\ttwo\r\n");
    // Any file other than Corvane.txt would be a temporary copy left behind.
    int temps = 0;
    for (const auto& entry : fs::directory_iterator(out.path()))
        temps += entry.path().filename() != "Corvane.txt";
    EXPECT_EQ(temps, 0);
}

// A DSN prefix before the driver keys still reaches the SQLite file, the apostrophe is stored as
// is, and %S makes the date text just the seconds, 20.
TEST(CExportScheduler, DatabaseExportKeepsSqliteFileEqual) {
    UseUtc();
    TempDir data, db;
    AppendEvent(data / "2023-11-14.log", {"1700000000", "User.Notice", "h", "it's one"});
    CCorvaneDoc settings;
    settings.exportAccess = 1;
    settings.dbExportInterval = 5;
    settings.dbLocation =
        "ODBC;DSN=CorvaneDB;Driver=SQLite3;Database=" + (db / "c.db").string() + ";";
    settings.dateTimeFormat = "%S";
    NullSink sink;
    {
        // The scheduler lives only in this block, so it is gone before the file is opened below.
        CExportScheduler scheduler(data.path());
        scheduler.OnPass(1700000000, settings, sink);
        scheduler.WaitForWorkers();
    }
    odbc::Connection conn;
    ASSERT_TRUE(conn.Open("Driver=SQLite3;Database=" + (db / "c.db").string() + ";"));
    odbc::Statement st(conn);
    ASSERT_TRUE(st.ExecDirect("SELECT Occurrence, Priority, Host, Message FROM Corvane"))
        << st.error();
    std::string a, b, c, d;
    ASSERT_TRUE(st.Fetch());
    st.GetText(1, a), st.GetText(2, b), st.GetText(3, c), st.GetText(4, d);
    EXPECT_EQ(a + "|" + b + "|" + c + "|" + d, "20|User.Notice|h|it's one");
    EXPECT_FALSE(st.Fetch());
}
