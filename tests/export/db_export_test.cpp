/*
 * Runs the database export against SQLite and, when reachable, PostgreSQL, and checks that after
 * each run the target table holds exactly one row per distinct stored event. The fixture gives
 * each test a fresh data folder and a DbTarget, and Export always passes the same folder, location
 * and table, so repeated calls in one test act as successive runs sharing the saved sync state.
 * The tests cover reruns, removed events, odd message text, a changed date pattern, foreign rows,
 * change sets too large for memory, incremental runs and changes made behind the export's back. A
 * second suite checks local SQLite file paths and unusable locations.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "config/date_format.h"
#include "db_test_target.h"
#include "engine/log_line.h"
#include "engine/log_store.h"
#include "engine/maintenance.h"
#include "export/db_sync_state.h"
#include "platform/safe_file.h"

using namespace corvane;
using namespace corvane::exporttest;

namespace {

const char* kPattern = "%Y-%m-%d %H:%M:%S";

class DbExport : public ::testing::TestWithParam<std::string> {
public:
    // UTC keeps the expected date texts fixed. An unreachable target fails the test when it was
    // required (SQLite, or a PostgreSQL named by the environment) and is skipped otherwise.
    void SetUp() override {
        UseUtc();
        target_ = std::make_unique<DbTarget>(GetParam());
        bool mustFail = false;
        std::string why = target_->Unavailable(&mustFail);
        if (why.empty()) return;
        if (mustFail) FAIL() << why;
        GTEST_SKIP() << why << "; run scripts/start-test-services.sh or set CORVANE_PG_CONNECTION";
    }

    // Exports every day log in the data folder to the target's table with the given pattern;
    // calling it again within a test is the next run.
    DbExportResult Export(const std::string& pattern = kPattern) {
        return ExportToDatabase(data_.path(), target_->location(), pattern, target_->table());
    }
    // All events go to one day's file unless a test writes another file itself.
    void Add(const EventRecord& ev) { AppendEvent(data_ / "2023-11-14.log", ev); }

    TempDir data_;
    std::unique_ptr<DbTarget> target_;
};

}  // namespace

// Events with equal time and texts collapse to one row, the row keeps the message without its
// trailing spaces, and a rerun with nothing changed reports both rows unchanged and touches none.
TEST_P(DbExport, InsertsOnceAndSecondRunChangesNothing) {
    Add({"1700000000", "Local7.Debug", "10.0.0.1", "first"});
    Add({"1700000001", "User.Notice", "host-a", "disk full, 2 left  "});
    Add({"1700000000", "Local7.Debug", "10.0.0.1", "first"});  // equal twin: one row

    DbExportResult first = Export();
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.inserted, 2u);
    // Under kPattern in UTC, 1700000000 shows as 22:13:20 and the next second as 22:13:21.
    std::multiset<RowTuple> want = {
        {"2023-11-14 22:13:20", "Local7.Debug", "10.0.0.1", "first"},
        {"2023-11-14 22:13:21", "User.Notice", "host-a", "disk full, 2 left"},
    };
    EXPECT_EQ(target_->Rows(), want);

    DbExportResult second = Export();
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(second.inserted, 0u);
    EXPECT_EQ(second.deleted, 0u);
    EXPECT_EQ(second.unchanged, 2u);
    EXPECT_EQ(target_->Rows(), want);
}

// An event at second 100 is far past the 30-day limit and is dropped from the log; the next export
// removes exactly its row and keeps the other.
TEST_P(DbExport, RemovedEventsLoseTheirRows) {
    Add({"100", "User.Notice", "h", "old, it's gone soon"});
    Add({"1700000000", "User.Notice", "h", "young"});
    ASSERT_TRUE(Export().ok);
    ASSERT_EQ(target_->Rows().size(), 2u);

    // Every age is set to 30 and every unit to days; the time passed is 100 seconds after the
    // young event, so only the old one expires.
    RemovalRules rules{};
    rules.age.fill(30);
    rules.unit.fill(kUnitDays);
    RemoveExpiredEvents(data_.path(), rules, 1700000100, nullptr);

    DbExportResult after = Export();
    ASSERT_TRUE(after.ok) << after.error;
    EXPECT_EQ(after.deleted, 1u);
    EXPECT_EQ(after.inserted, 0u);
    EXPECT_EQ(target_->Rows(),
              (std::multiset<RowTuple>{{"2023-11-14 22:13:20", "User.Notice", "h", "young"}}));
}

// Quotes, a statement end with a comment, parameter marks, LIKE wildcards and a message over 5000
// characters must all reach the table unchanged, and a rerun must find every row equal to its
// event.
TEST_P(DbExport, HostileTextIsStoredVerbatim) {
    const std::string nasty[] = {
        "it's here",
        "'); DROP TABLE " + target_->table() + "; --",
        "\"quoted\" and ''doubled'' and \\backslash\\",
        "question? marks ? and % percent _ underscore",
        std::string(5000, 'x') + " long message beyond any 250 limit",
    };
    // One second apart, so every message gets its own date text and no two events are twins.
    int t = 1700000000;
    std::multiset<RowTuple> want;
    for (const std::string& message : nasty) {
        Add({std::to_string(t), "Security.Critical", "10.0.0.2", message});
        want.emplace(FormatDisplayDate(t, kPattern), "Security.Critical", "10.0.0.2", message);
        ++t;
    }
    DbExportResult first = Export();
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.inserted, std::size(nasty));
    EXPECT_EQ(target_->Rows(), want);

    DbExportResult second = Export();
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_EQ(second.inserted + second.deleted, 0u);
}

// When only the pattern changes, rows whose new text still matches an event are updated where they
// are instead of being deleted and inserted again; events that become twins under a coarser
// pattern keep a single row.
TEST_P(DbExport, DateFormatChangeUpdatesRowsInPlace) {
    // The administrator's own column shows whether a row was kept or made anew.
    ASSERT_TRUE(target_->Execute("CREATE TABLE \"" + target_->table() +
                                 "\" (Occurrence TEXT, Priority TEXT, Host TEXT, Message TEXT, "
                                 "Note VARCHAR(20))"));
    Add({"1700000000", "User.Notice", "h", "a"});
    Add({"1700000060", "User.Notice", "h", "b"});
    Add({"1700000061", "User.Notice", "h", "b"});  // same minute: one row in the short form
    Add({"1700000062", "User.Notice", "h", "c"});
    ASSERT_TRUE(Export().ok);
    ASSERT_EQ(target_->Rows().size(), 4u);
    // Marks every existing row, so a row still carrying the mark after the next run was kept and
    // updated, not made anew.
    ASSERT_TRUE(target_->Execute("UPDATE \"" + target_->table() + "\" SET Note = 'mine'"));
    // Meanwhile c was removed and d arrived.
    std::filesystem::remove(data_ / "2023-11-14.log");
    Add({"1700000000", "User.Notice", "h", "a"});
    Add({"1700000060", "User.Notice", "h", "b"});
    Add({"1700000061", "User.Notice", "h", "b"});
    Add({"1700000063", "User.Notice", "h", "d"});

    // Under this pattern a at second 0 shows 22:13 and both b events 22:14, so they become twins:
    // a and one b are updated, the other b and the removed c are deleted, and d is inserted.
    DbExportResult changed = Export("%d/%m/%Y %H:%M");
    ASSERT_TRUE(changed.ok) << changed.error;
    EXPECT_EQ(changed.updated, 2u);
    EXPECT_EQ(changed.deleted, 2u);   // the twin b of the long form, and c
    EXPECT_EQ(changed.inserted, 1u);  // d
    const std::multiset<RowTuple> want = {{"14/11/2023 22:13", "User.Notice", "h", "a"},
                                          {"14/11/2023 22:14", "User.Notice", "h", "b"},
                                          {"14/11/2023 22:14", "User.Notice", "h", "d"}};
    EXPECT_EQ(target_->Rows(), want);
    // Only d is new: a and b kept their rows.
    ASSERT_TRUE(target_->Execute("DELETE FROM \"" + target_->table() + "\" WHERE Note IS NULL"));
    // Two marked rows, a and b, remain once the unmarked d row is removed.
    EXPECT_EQ(target_->Rows().size(), 2u);

    // The kept rows already show the new texts, so the rerun must neither update nor delete any.
    DbExportResult again = Export("%d/%m/%Y %H:%M");
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.updated + again.deleted, 0u);
}

// A table made beforehand with 250-character columns and two equal rows matching no event; the
// location starts with a DSN part, and the export still writes the table its driver keys name.
TEST_P(DbExport, ForeignRowsAreDeletedAndDsnIsIgnored) {
    ASSERT_TRUE(target_->Execute("CREATE TABLE \"" + target_->table() +
                                 "\" (Occurrence VARCHAR(250), Priority VARCHAR(250), "
                                 "Host VARCHAR(250), Message VARCHAR(250))"));
    ASSERT_TRUE(target_->Execute("INSERT INTO \"" + target_->table() +
                                 "\" VALUES ('x', 'y', 'z', 'not stored')"));
    ASSERT_TRUE(target_->Execute("INSERT INTO \"" + target_->table() +
                                 "\" VALUES ('x', 'y', 'z', 'not stored')"));
    Add({"1700000000", "User.Notice", "h", "fits"});
    // 300 characters exceed this table's declared column width.
    Add({"1700000001", "User.Notice", "h", std::string(300, 'L')});  // too long for this old table
    Add({"1700000002", "User.Notice", "h", "fits too"});

    DbExportResult result = ExportToDatabase(
        data_.path(), "ODBC;DSN=CorvaneDB;" + target_->location(), kPattern, target_->table());
    EXPECT_EQ(result.deleted, 1u);  // one statement takes both foreign twins
    std::multiset<RowTuple> rows = target_->Rows();
    EXPECT_EQ(rows.count({"2023-11-14 22:13:20", "User.Notice", "h", "fits"}), 1u);
    EXPECT_EQ(rows.count({"2023-11-14 22:13:22", "User.Notice", "h", "fits too"}), 1u);
    EXPECT_EQ(rows.count({"x", "y", "z", "not stored"}), 0u);
    // SQLite keeps the long text whatever the declared size; a server refuses it
    // without holding back the other rows.
    EXPECT_EQ(rows.size(), GetParam() == "SQLite" ? 3u : 2u);
    // The refused row makes the run report a failure, for the journal.
    EXPECT_EQ(result.ok, GetParam() == "SQLite") << result.error;
}

// More changes than fit the memory the run keeps: the table rows without a
// stored twin go through the spill file, and the table still ends equal to
// the stored events.
TEST_P(DbExport, ManyChangesAtOnceGoThroughTheSpill) {
    // The tail pads every row, and the index at the front keeps every message distinct.
    const std::string tail(160, 'm');
    std::string lines;
    for (int i = 0; i < 8000; ++i) {
        lines += FormatLogLine(
            {std::to_string(1700000000 + i), "User.Notice", "h", std::to_string(i) + tail});
    }
    // One Append with all 8000 lines instead of 8000 separate appends.
    ASSERT_TRUE(logstore::Append((data_ / "2023-11-14.log").string(), lines));
    DbExportResult first = Export();
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.inserted, 8000u);

    // Half the events go, one arrives, and every date text changes.
    logstore::Rewrite((data_ / "2023-11-14.log").string(), [](std::string_view line) {
        // The predicate keeps events at even seconds, so 4000 stay and 4000 go.
        return ParseEventTime(ParseLogLine(line).time) % 2 == 0;
    });
    Add({"1800000000", "User.Notice", "h", "new"});
    DbExportResult changed = Export("%d.%m.%Y %H:%M:%S");
    ASSERT_TRUE(changed.ok) << changed.error;
    // The 4000 kept events get new date texts in place, the 4000 removed lose their rows, and the
    // event at 1800000000 is the only insert.
    EXPECT_EQ(changed.updated, 4000u);
    EXPECT_EQ(changed.deleted, 4000u);
    EXPECT_EQ(changed.inserted, 1u);
    std::multiset<RowTuple> want;
    for (int i = 0; i < 8000; i += 2) {
        want.insert({FormatDisplayDate(1700000000 + i, "%d.%m.%Y %H:%M:%S"), "User.Notice", "h",
                     std::to_string(i) + tail});
    }
    want.insert({FormatDisplayDate(1800000000, "%d.%m.%Y %H:%M:%S"), "User.Notice", "h", "new"});
    EXPECT_EQ(target_->Rows(), want);
}

// After the first run only the lines stored since are read and inserted; an
// event equal to one synced before (same second, same texts) gets no second
// row, nor do twins among the new ones.
TEST_P(DbExport, LaterRunsInsertOnlyWhatIsNew) {
    Add({"1700000000", "User.Notice", "h", "old"});
    Add({"1700000001", "User.Notice", "h", "older twin"});
    DbExportResult first = Export();
    ASSERT_TRUE(first.ok) << first.error;
    // With no saved state yet, the first run compares everything.
    EXPECT_TRUE(first.fullSync);

    // An exact repeat of an event already exported, which must not give a second row.
    Add({"1700000001", "User.Notice", "h", "older twin"});
    Add({"1700000002", "User.Notice", "h", "new"});
    Add({"1700000002", "User.Notice", "h", "new"});
    AppendEvent(data_ / "2023-11-15.log", {"1700086400", "Local0.Error", "h2", "next day"});
    DbExportResult second = Export();
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_FALSE(second.fullSync) << second.reason;
    // Rows are added only for new and for the next-day event; the repeat and the twin of new add
    // none.
    EXPECT_EQ(second.inserted, 2u);
    EXPECT_EQ(second.unchanged, 2u);
    const std::multiset<RowTuple> want = {
        {"2023-11-14 22:13:20", "User.Notice", "h", "old"},
        {"2023-11-14 22:13:21", "User.Notice", "h", "older twin"},
        {"2023-11-14 22:13:22", "User.Notice", "h", "new"},
        {"2023-11-15 22:13:20", "Local0.Error", "h2", "next day"},
    };
    EXPECT_EQ(target_->Rows(), want);

    DbExportResult third = Export();
    ASSERT_TRUE(third.ok) << third.error;
    EXPECT_FALSE(third.fullSync);
    EXPECT_EQ(third.inserted, 0u);
    EXPECT_EQ(target_->Rows(), want);

    // A run whose state was not saved (a crash after the commit) reads the
    // same lines again and finds their rows already there.
    const fs::path state = DbSyncStatePath(data_.path());
    // The state from before the after event is saved, one run commits its row, and the old state
    // is put back, so the next run reads that line again and must find its row instead of
    // inserting it twice.
    const std::string saved = ReadFile(state);
    Add({"1700000003", "User.Notice", "h", "after"});
    ASSERT_TRUE(Export().ok);
    std::ofstream(state, std::ios::binary | std::ios::trunc) << saved;
    DbExportResult again = Export();
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_FALSE(again.fullSync);
    EXPECT_EQ(again.inserted, 0u);
    // The rows of want plus the one for after.
    EXPECT_EQ(target_->Rows().size(), want.size() + 1);
}

// Changes behind the export's back: a rewritten or deleted file is compared
// for its day alone, a changed table whole; either way the table ends equal
// to the stored events.
TEST_P(DbExport, FollowsFilesAndTableChangedBehindIt) {
    // full tells whether the run after the change must compare the whole table.
    struct Case {
        const char* what;
        bool full;
        std::function<void(DbExport&)> change;
    };
    const std::string file = "2023-11-14.log";
    // Emptying or dropping the table or deleting the sync state forces a full comparison;
    // rewriting one log or deleting another does not.
    const Case cases[] = {
        {"table emptied", true,
         [](DbExport& t) {
             ASSERT_TRUE(t.target_->Execute("DELETE FROM \"" + t.target_->table() + "\""));
         }},
        {"table dropped", true,
         [](DbExport& t) {
             ASSERT_TRUE(t.target_->Execute("DROP TABLE \"" + t.target_->table() + "\""));
         }},
        {"events removed", false,
         [file](DbExport& t) {
             logstore::Rewrite((t.data_ / file).string(), [](std::string_view line) {
                 return ParseLogLine(line).message != "b";
             });
         }},
        {"file deleted", false, [](DbExport& t) { fs::remove(t.data_ / "2023-11-13.log"); }},
        {"state lost", true, [](DbExport& t) { fs::remove(DbSyncStatePath(t.data_.path())); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts over with no table and a fresh data folder, then a first run over two
        // day files.
        target_->Execute("DROP TABLE IF EXISTS \"" + target_->table() + "\"");
        fs::remove_all(data_.path());
        fs::create_directories(data_.path());
        AppendEvent(data_ / "2023-11-13.log", {"1699900000", "User.Notice", "h", "z"});
        Add({"1700000000", "User.Notice", "h", "a"});
        Add({"1700000001", "User.Notice", "h", "b"});
        ASSERT_TRUE(Export().ok);
        c.change(*this);
        // A new event after each change, so every case also has something to insert.
        Add({"1700000002", "User.Notice", "h", "c"});

        DbExportResult result = Export();
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.fullSync, c.full) << result.reason;
        std::multiset<RowTuple> want;
        // Expected rows are rebuilt from the lines still stored, under the same pattern.
        ForEachStoredLine(data_.path(), [&](std::string_view line) {
            const EventRecord ev = ParseLogLine(line);
            want.emplace(FormatDisplayDate(ParseEventTime(ev.time), kPattern), ev.priority, ev.host,
                         ev.message);
            return true;
        });
        EXPECT_EQ(target_->Rows(), want);
        DbExportResult next = Export();
        // The following run is incremental again, so the state was saved after the repair.
        EXPECT_FALSE(next.fullSync) << next.reason;
    }
}

// The driver follows links; a link planted where the database file goes is
// refused, and a new file gets the export mode whatever the umask.
TEST(DbExportLocation, ALocalDatabaseFileIsNeverALink) {
    TempDir data, out, elsewhere;
    AppendEvent(data / "2023-11-14.log", {"1700000000", "User.Notice", "h", "a"});
    const fs::path victim = elsewhere / "victim";
    std::ofstream(victim) << "keep me";
    // The database path is a symbolic link to a file elsewhere; the export must fail with a
    // message saying so and leave that file's content untouched.
    fs::create_symlink(victim, out / "events.db");
    const std::string linked = "Driver=SQLite3;Database=" + (out / "events.db").string() + ";";
    DbExportResult refused = ExportToDatabase(data.path(), linked, kPattern, "Corvane");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("is a symbolic link"), std::string::npos) << refused.error;
    EXPECT_EQ(ReadFile(victim), "keep me");

    // With umask 0 the mode seen comes from the export alone, not from a mask that would hide
    // extra bits.
    const mode_t old = ::umask(0);
    // Key names in upper case and a braced driver name are accepted as well.
    const std::string fresh = "DRIVER={SQLite3};DATABASE=" + (out / "new.db").string() + ";";
    DbExportResult made = ExportToDatabase(data.path(), fresh, kPattern, "Corvane");
    ::umask(old);
    ASSERT_TRUE(made.ok) << made.error;
    struct stat st {};
    // lstat looks at the path itself, which must be a regular file, not a link.
    ASSERT_EQ(::lstat((out / "new.db").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, platform::ExportFileMode().mode);
}

TEST(DbExportLocation, UnusableLocationFailsQuietly) {
    TempDir data;
    AppendEvent(data / "2023-11-14.log", {"1700000000", "User.Notice", "h", "a"});
    // An empty location, a DSN without driver keys and an unknown driver each yield ok false
    // rather than an exception.
    for (const char* location : {"", "ODBC;DSN=CorvaneDB", "Driver=No Such Driver;Database=x;"}) {
        DbExportResult result = ExportToDatabase(data.path(), location, kPattern, "Corvane");
        EXPECT_FALSE(result.ok) << location;
    }
}

// Each DbExport test runs once per target, named by the parameter.
INSTANTIATE_TEST_SUITE_P(Targets, DbExport, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const auto& info) { return info.param; });
