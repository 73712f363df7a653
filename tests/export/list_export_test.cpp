/*
 * Checks the list exporter. ListExportSeparator picks field separators from a path. AppendCsvField
 * quotes a field when the cases need it. ExportListRows writes the rows with CRLF endings and
 * reports through its status field when a folder is missing or a write fails.
 */
#include "export/list_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "export/csv_field.h"
#include "support/files.h"

using namespace corvane;
namespace fs = std::filesystem;

using corvane::testing::ReadFile;
using corvane::testing::TempDir;

// The match is case-sensitive: .CSV, like .dat, gives no separator. A path holding both .csv and
// .txt, in either order, expects both separators, comma first.
TEST(ListExport, SeparatorFollowsThePath) {
    struct Case {
        const char *path, *sep;
    } cases[] = {
        {"/tmp/a.csv", ","},         {"/tmp/a.txt", "\t"}, {"/tmp/x.csv/a.txt", ",\t"},
        {"/tmp/x.txt/a.csv", ",\t"}, {"/tmp/a.dat", ""},   {"/tmp/A.CSV", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ListExportSeparator(c.path), c.sep) << c.path;
}

// The third argument is the set of separators that force quoting. So "a,b" stays bare under a tab,
// while a quote, a CRLF or an in-set tab wraps the field and doubles inner quotes. An empty field
// stays empty.
TEST(ListExport, QuotesOnlyWhatNeedsIt) {
    struct Case {
        const char *field, *seps, *out;
    } cases[] = {
        {"plain text", ",", "plain text"},
        {"disk full, 2 left", ",", "\"disk full, 2 left\""},
        {"say \"hi\"", ",", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\t", "\"two\r\nlines\""},
        {"a,b", "\t", "a,b"},
        {"a\tb", "\t", "\"a\tb\""},
        {"", ",", ""},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendCsvField(out, c.field, c.seps);
        EXPECT_EQ(out, c.out) << c.field;
    }
}

// The same rows under three names show that the path alone picks the joiner. Every row, the last
// included, ends in \r\n.
TEST(ListExport, WritesRowsInOrderWithCrLf) {
    TempDir dir;
    std::vector<std::vector<std::string>> rows = {
        {"14.11.2023 22:13:20", "Local7.Debug", "10.0.0.1", "disk full, 2 left"},
        {"router", "", "", ""},
        {"", "Date", "Kernel.Alert", "say \"x\""},
    };
    auto csv = dir / "list.csv";
    ASSERT_EQ(ExportListRows(csv.string(), rows).status, ListExportStatus::Ok);
    EXPECT_EQ(ReadFile(csv),
              "14.11.2023 22:13:20,Local7.Debug,10.0.0.1,\"disk full, 2 left\"\r\n"
              "router,,,\r\n"
              ",Date,Kernel.Alert,\"say \"\"x\"\"\"\r\n");

    auto txt = dir / "list.txt";
    ASSERT_EQ(ExportListRows(txt.string(), rows).status, ListExportStatus::Ok);
    // Under .txt a comma no longer forces quotes, but the embedded quotes in the last field still
    // do.
    EXPECT_EQ(ReadFile(txt),
              "14.11.2023 22:13:20\tLocal7.Debug\t10.0.0.1\tdisk full, 2 left\r\n"
              "router\t\t\t\r\n"
              "\tDate\tKernel.Alert\t\"say \"\"x\"\"\"\r\n");

    auto other = dir / "list.dat";
    // .dat has no separator, so the fields a and b are joined as ab.
    ASSERT_EQ(ExportListRows(other.string(), {{"a", "b"}}).status, ListExportStatus::Ok);
    EXPECT_EQ(ReadFile(other), "ab\r\n");
}

// An empty row list still truncates the target to zero bytes. A path under a folder that does not
// exist gives CannotCreate with a non-empty message.
TEST(ListExport, EmptyListEmptiesAnExistingFileAndMissingFolderFails) {
    TempDir dir;
    auto csv = dir / "old.csv";
    std::ofstream(csv) << "old content";
    ASSERT_EQ(ExportListRows(csv.string(), {}).status, ListExportStatus::Ok);
    EXPECT_EQ(fs::file_size(csv), 0u);

    auto result = ExportListRows((dir / "missing" / "a.csv").string(), {{"a"}});
    EXPECT_EQ(result.status, ListExportStatus::CannotCreate);
    EXPECT_FALSE(result.error.empty());
}

TEST(ListExport, WriteFailureIsReported) {
    // Writes to /dev/full always fail for lack of space, and ExportListRows must report that as
    // WriteFailed.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // /dev/full holds no ".csv", so rows run together; the failure is what counts.
    auto result = ExportListRows("/dev/full", {{std::string(100000, 'x')}});
    EXPECT_EQ(result.status, ListExportStatus::WriteFailed);
}
