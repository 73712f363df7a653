/*
 * Tests ExportToFile, which writes every stored event of a data folder into Corvane.csv or
 * Corvane.txt in an output folder. The tests compare output with golden files and check that each
 * run is a full snapshot, that a failed run keeps the old file, how the file mode is chosen, and
 * that a planted symbolic link is replaced and not written through. NoLeftovers checks that no
 * temporary copy stays behind.
 */
#include "export/file_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "export_test_util.h"
#include "platform/safe_file.h"

using namespace corvane;
using namespace corvane::exporttest;

namespace {

const char* kPattern = "%Y-%m-%d %H:%M:%S";

// The sample mixes CR CR LF and plain LF endings, commas, quotes and a tab in messages, trailing
// spaces, an empty line, a line without commas and a file that is no log; the golden files fix how
// each comes out.
void WriteSampleLogs(const TempDir& data) {
    // The later day is written first: the export follows the names, not creation.
    std::ofstream(data / "2023-11-14.log", std::ios::binary)
        << "1700000000,Local7.Debug,10.0.0.1,plain message\r\r\n"
           "1700000001,User.Notice,host-a,disk full, 2 left, bye\r\n"
           "1700000002,Security.Critical,10.0.0.2,he said \"hi\", then left   \n"
           "1700000003,Kernel.Alert,10.0.0.3,tab\tinside\r\r\n"
           "\r\r\n"
           "1700000004,Mail.Error,10.0.0.4,'); DROP TABLE Corvane; --\r\r\n"
           "no commas at all";
    std::ofstream(data / "2023-11-10.log", std::ios::binary)
        << "1699603200,User.Notice,earlier-file,from the earlier file\r\r\n";
    // Not a day log name, so the export must leave it out.
    std::ofstream(data / "Corvane.ini", std::ios::binary) << "not a log";
}

// Any entry whose name begins with .Corvane counts as a leftover.
bool NoLeftovers(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(".Corvane", 0) == 0) return false;
    }
    return true;
}

}  // namespace

TEST(FileExport, MatchesGoldenFiles) {
    UseUtc();
    TempDir data, out;
    WriteSampleLogs(data);
    struct Case {
        ExportFileFormat format;
        const char* file;
        const char* golden;
    } cases[] = {
        {ExportFileFormat::Csv, "Corvane.csv", "export_golden.csv"},
        {ExportFileFormat::Text, "Corvane.txt", "export_golden.txt"},
    };
    for (const Case& c : cases) {
        const Result<size_t> result = ExportToFile(data.path(), out.path(), c.format, kPattern);
        ASSERT_TRUE(result.ok()) << c.file;
        // The result holds 7 for this sample, for both formats.
        EXPECT_EQ(*result, 7u);
        EXPECT_EQ(ReadFile(out / c.file), ReadFile(fs::path(CORVANE_TEST_DATA) / c.golden))
            << c.file;
    }
    EXPECT_TRUE(NoLeftovers(out.path()));
}

TEST(FileExport, NoLogFilesGivesAnEmptyFile) {
    TempDir data, out;
    // With no log files the file is still made, empty; an empty pattern is accepted.
    ASSERT_TRUE(ExportToFile(data.path(), out.path(), ExportFileFormat::Csv, "").ok());
    EXPECT_TRUE(fs::exists(out / "Corvane.csv"));
    EXPECT_EQ(fs::file_size(out / "Corvane.csv"), 0u);
}

TEST(FileExport, EachRunIsAFullSnapshot) {
    UseUtc();
    TempDir data, out;
    fs::path log = data / "2023-11-14.log";
    AppendEvent(log, {"1700000000", "User.Notice", "h", "one"});
    AppendEvent(log, {"1700000001", "User.Notice", "h", "two"});
    ASSERT_TRUE(ExportToFile(data.path(), out.path(), ExportFileFormat::Text, kPattern).ok());
    // The line with one goes between the runs; the second export must not carry it over.
    logstore::Rewrite(log.string(), [](std::string_view line) {
        return line.find("one") == std::string_view::npos;
    });
    AppendEvent(log, {"1700000002", "User.Notice", "h", "three"});
    ASSERT_TRUE(ExportToFile(data.path(), out.path(), ExportFileFormat::Text, kPattern).ok());
    EXPECT_EQ(ReadFile(out / "Corvane.txt"),
              "2023-11-14 22:13:21\tUser.Notice\th\ttwo\r\n"
              "2023-11-14 22:13:22\tUser.Notice\th\tthree\r\n");
}

TEST(FileExport, FailureKeepsThePreviousFile) {
    TempDir data, out;
    AppendEvent(data / "2023-11-14.log", {"1700000000", "User.Notice", "h", "one"});
    std::ofstream(out / "Corvane.csv", std::ios::binary) << "previous\r\n";

    // A cancel flag already set stops the run; the old file and the folder stay as they were.
    std::atomic<bool> cancel{true};
    EXPECT_FALSE(ExportToFile(data.path(), out.path(), ExportFileFormat::Csv, "", &cancel).ok());
    EXPECT_EQ(ReadFile(out / "Corvane.csv"), "previous\r\n");
    EXPECT_TRUE(NoLeftovers(out.path()));

    // A missing output folder and an empty folder name both fail, and the missing folder is not
    // created.
    EXPECT_FALSE(
        ExportToFile(data.path(), (out / "missing").string(), ExportFileFormat::Csv, "").ok());
    EXPECT_FALSE(ExportToFile(data.path(), "", ExportFileFormat::Csv, "").ok());
    EXPECT_FALSE(fs::exists(out / "missing"));
}

TEST(FileExport, NewFileKeepsTheModeOfTheOldOne) {
    TempDir data, out;
    AppendEvent(data / "2023-11-14.log", {"1700000000", "User.Notice", "h", "one"});
    std::ofstream(out / "Corvane.txt", std::ios::binary) << "previous\r\n";
    // The old file's owner-only mode must carry over to its replacement.
    fs::permissions(out / "Corvane.txt", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(ExportToFile(data.path(), out.path(), ExportFileFormat::Text, "").ok());
    EXPECT_EQ(fs::status(out / "Corvane.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_NE(ReadFile(out / "Corvane.txt"), "previous\r\n");
}

// Someone who may write the export folder plants Corvane.txt as a link: the
// export replaces the link and neither writes through it nor copies the
// mode of what it points to.
TEST(FileExport, APlantedLinkIsReplacedNeverFollowed) {
    TempDir data, out, elsewhere;
    AppendEvent(data / "2023-11-14.log", {"1700000000", "User.Notice", "h", "one"});
    const fs::path victim = elsewhere / "victim";
    std::ofstream(victim) << "keep me";
    // The target is made world-writable so that a mode copied from it would show.
    fs::permissions(victim, fs::perms::all);  // 0777, as a trap
    fs::create_symlink(victim, out / "Corvane.txt");
    // A copy left by a crash goes; a file of the user that looks alike stays.
    std::ofstream(out / "Corvane.txt.tmpAb12Cd") << "old copy";
    std::ofstream(out / "notes.txt.tmpAb12Cd") << "the user's";

    // With umask 0 the mode seen is the one the export sets itself.
    const mode_t oldMask = ::umask(0);
    const auto r = ExportToFile(data.path(), out.path(), ExportFileFormat::Text, "");
    ::umask(oldMask);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(ReadFile(victim), "keep me");
    EXPECT_EQ(fs::status(victim).permissions(), fs::perms::all);
    // symlink_status looks at the path itself: the link has become a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / "Corvane.txt")));
    struct stat st {};
    ASSERT_EQ(::stat((out / "Corvane.txt").c_str(), &st), 0);
    // The new file gets the export mode, not the target's 0777.
    EXPECT_EQ(st.st_mode & 07777, platform::ExportFileMode().mode);
    EXPECT_FALSE(fs::exists(out / "Corvane.txt.tmpAb12Cd"));
    EXPECT_TRUE(fs::exists(out / "notes.txt.tmpAb12Cd"));
}
