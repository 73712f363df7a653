/*
 * Tests LoadStoredEvents, which reads the day log files of the data folder at start-up. Lines
 * older than the removal age are dropped, and their files are rewritten or deleted. The remaining
 * lines fill EventRows with the newest on top, and the per-severity counters are recounted. The
 * fixture supplies a temporary folder, an app whose removal age is one hour for every class, and
 * the fixed clock kNow, so every line's age is exact.
 */
#include "host/startup_load.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/engine_test_util.h"
#include "host/app.h"
#include "monitor/event_rows.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// A fixed "now" passed to LoadStoredEvents, so line ages never depend on the wall clock.
constexpr int64_t kNow = 1700000000;

struct LoadFixture {
    TempDir dir;
    CCorvaneApp app;
    EventRows rows;
    LoadFixture() {
        app.dataFolder = dir.path();
        CCorvaneDoc doc;
        // fill sets every entry of both arrays, so every severity class expires after 1 hour.
        doc.removalAge.fill(1);
        doc.removalUnit.fill(kUnitHours);  // older than an hour is expired
        app.settings.Replace(doc);
    }
    std::string Path(const std::string& name) const { return dir.path() + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    StartupLoadResult Load() { return LoadStoredEvents(app, rows, kNow); }
    // severityCounts is indexed by the SeverityClass value.
    int Count(SeverityClass c) { return app.severityCounts[static_cast<int>(c)].load(); }
};

// One stored line: seconds, then the rest of the fields, ended by "\r\r\n" as in the other stored
// files here.
std::string Line(int64_t t, const std::string& rest) {
    return std::to_string(t) + "," + rest + "\r\r\n";
}

}  // namespace

TEST(StartupLoad, MiddleLineExpiredIsErasedAndOrderKept) {
    LoadFixture f;
    const std::string first = Line(kNow - 60, "Kernel.Informational,10.0.0.1,first");
    const std::string third = Line(kNow - 30, "Security.Critical,10.0.0.3,third, with comma");
    // The middle line is 7200 s old, past the 3600 s limit; the others are 60 s and 30 s old and
    // stay.
    f.Write("2023-11-14.log", first + Line(kNow - 7200, "User.Error,10.0.0.2,second") + third);
    const StartupLoadResult r = f.Load();
    EXPECT_EQ(ReadFile(f.Path("2023-11-14.log")), first + third);
    ASSERT_EQ(f.rows.Count(), 2u);
    // Only the leading commas split fields, so the message keeps its own comma.
    EXPECT_EQ(f.rows.Record(0).message, "third, with comma");  // last read is on top
    EXPECT_EQ(f.rows.Record(1).message, "first");
    EXPECT_EQ(f.Count(SeverityClass::Information), 1);
    EXPECT_EQ(f.Count(SeverityClass::Critical), 1);
    EXPECT_EQ(f.Count(SeverityClass::Error), 0);
    // dropped counts the removed lines; filesRewritten counts the files written back without them.
    EXPECT_EQ(r.dropped, 1u);
    EXPECT_EQ(r.filesRewritten, 1u);
}

TEST(StartupLoad, FilesAcrossDaysAllExpiredEmptyAndUntouched) {
    LoadFixture f;
    f.Write("2023-11-12.log",
            Line(kNow - 9000, "User.Notice,h,gone") + Line(kNow - 8000, "User.Notice,h,gone too"));
    // An empty file is deleted too, which makes filesDeleted 2 together with the all-expired file.
    f.Write("2023-11-13.log", "");
    // LF and CR LF endings read the same; a file that lost nothing is not rewritten.
    const std::string untouched = std::to_string(kNow - 10) + ",Mail.Debug,h,older\n" +
                                  std::to_string(kNow - 5) + ",Mail.Debug,h,newer\r\n";
    f.Write("2023-11-14.log", untouched);
    struct stat before {};
    ::stat(f.Path("2023-11-14.log").c_str(), &before);

    const StartupLoadResult r = f.Load();
    EXPECT_FALSE(std::filesystem::exists(f.Path("2023-11-12.log")));
    EXPECT_FALSE(std::filesystem::exists(f.Path("2023-11-13.log")));
    EXPECT_EQ(ReadFile(f.Path("2023-11-14.log")), untouched);
    struct stat after {};
    ::stat(f.Path("2023-11-14.log").c_str(), &after);
    // An unchanged inode shows the file was left in place, not replaced by a rewrite.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(r.filesDeleted, 2u);
    EXPECT_EQ(r.filesRewritten, 0u);
    ASSERT_EQ(f.rows.Count(), 2u);
    EXPECT_EQ(f.rows.Record(0).message, "newer");  // newest file's last line on top
    EXPECT_EQ(f.Count(SeverityClass::Debug), 2);
    EXPECT_EQ(f.Count(SeverityClass::Notice), 0);
}

TEST(StartupLoad, LineWithoutCommasAndCountersFromZero) {
    LoadFixture f;
    CCorvaneDoc keepAll;
    // Age 0 in every entry keeps all lines, so the undated line below is not expired.
    keepAll.removalAge.fill(0);
    f.app.settings.Replace(keepAll);
    f.app.severityCounts[static_cast<int>(SeverityClass::Unknown)] = 41;  // recounted, not added to
    f.Write("2023-11-14.log", "no commas at all\r\r\n");
    f.Load();
    ASSERT_EQ(f.rows.Count(), 1u);
    const EventRowView row = f.rows.Row(0);
    // Without commas, the whole line becomes the message; time is 0, and priority and host are
    // empty.
    EXPECT_EQ(row.time, 0);
    EXPECT_EQ(row.priority, "");
    EXPECT_EQ(row.host, "");
    EXPECT_EQ(row.message, "no commas at all");
    // 1, not 42: the loader sets the counter from what it read.
    EXPECT_EQ(f.Count(SeverityClass::Unknown), 1);
}
