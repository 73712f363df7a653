// The settings file on a real file system: creation, loading, saving and the
// failures that must leave the user's file alone.
#include "config/settings_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "config/archive_settings.h"
#include "engine/engine_test_util.h"
#include "support/result.h"

using corvane::testing::Worked;

namespace corvane {
namespace {

using testing::ReadFile;
using testing::TempDir;

// Truncates first, so the file holds exactly these bytes; an empty string leaves an empty file for
// the "empty" case.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Masking with 07777 drops the file-type bits and keeps permissions with setuid, setgid and
// sticky, so a plain 0660 file equals 0660u; a failed stat is recorded and yields 0 from the
// zeroed struct.
unsigned Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// Names in the folder other than the settings file: leftovers of a save.
std::vector<std::string> Others(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        // Only the name is compared, so a directory standing at the settings path is skipped too,
        // while any temporary file a save leaves behind is listed.
        if (e.path().filename() != kSettingsFileName) names.push_back(e.path().filename());
    }
    return names;
}

// Differs from the defaults in a filter, an action and the password; the action also puts
// "CActionItem" into the archive, which the unreadable-file cases look for.
CCorvaneDoc WithFilter() {
    CCorvaneDoc doc;
    doc.excludeFilters["noise"] = CFilterItem{.message = "*noise*"};
    doc.actions["mail"] = CActionItem{};
    doc.smtpPassword = "secret";
    return doc;
}

TEST(SettingsFile, FirstStartWritesTheDefaults) {
    TempDir dir;
    CCorvaneDoc doc;
    std::string error;
    ASSERT_TRUE(Worked(OnNewDocument(dir.path(), doc), error)) << error;
    const std::string path = dir.path() + "/Corvane.ini";
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.size(), 244u);
    EXPECT_EQ(bytes, WriteSettingsArchive(CCorvaneDoc{}));
    EXPECT_EQ(Mode(path), 0660u);
    EXPECT_TRUE(Others(dir.path()).empty());
    EXPECT_EQ(doc, CCorvaneDoc{});

    // The next start reads what the first one wrote.
    CCorvaneDoc again;
    // This port must come back as the default, proving the second start loaded the file; the
    // unchanged bytes afterwards show a readable file is not rewritten.
    again.smtpPort = "changed";
    ASSERT_TRUE(Worked(OnNewDocument(dir.path(), again), error)) << error;
    EXPECT_EQ(again, CCorvaneDoc{});
    EXPECT_EQ(ReadFile(path), bytes);
}

TEST(SettingsFile, FreshFileKeepsFieldsThatHaveNoDefault) {
    TempDir dir;
    CCorvaneDoc doc;
    doc.smtpServer = "held";
    doc.smtpPort = "999";
    std::string error;
    ASSERT_TRUE(Worked(OnNewDocument(dir.path(), doc), error)) << error;
    EXPECT_EQ(doc.smtpServer, "held");
    // The fresh file's default "25" replaces "999", while smtpServer keeps the caller's value.
    EXPECT_EQ(doc.smtpPort, "25");
}

TEST(SettingsFile, SaveThenLoad) {
    TempDir dir;
    std::string error;
    const CCorvaneDoc saved = WithFilter();
    ASSERT_TRUE(Worked(WriteSettingsFileIn(dir.path(), saved), error)) << error;
    ASSERT_TRUE(Worked(WriteSettingsFileIn(dir.path(), saved), error))
        << error;  // over an existing file
    EXPECT_EQ(Mode(dir.path() + "/Corvane.ini"), 0660u);
    EXPECT_TRUE(Others(dir.path()).empty());
    CCorvaneDoc loaded;
    ASSERT_TRUE(Worked(OnNewDocument(dir.path(), loaded), error)) << error;
    EXPECT_EQ(loaded, saved);
}

TEST(SettingsFile, FileThatCannotBeReadIsNeverOverwritten) {
    const std::string good = WriteSettingsArchive(WithFilter());
    const size_t actions = good.find("CActionItem");
    ASSERT_NE(actions, std::string::npos);
    std::string unknown = good, schema2 = good;
    // Both names are 11 characters, so the total size and the length before the name still fit;
    // only the class is unknown.
    unknown.replace(actions, 11, "CStrangeOne");
    schema2[actions - 4] = 2;  // the schema word before the name length
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // actions + 15 stops 4 bytes past the 11-character name, inside the actions; an empty file
    // fails with the same reason.
    const Case cases[] = {
        {"truncated in the actions", good.substr(0, actions + 15), "cut short"},
        {"unknown class", unknown, "unknown class name \"CStrangeOne\""},
        {"schema 2", schema2, "schema 2"},
        {"empty", "", "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.path() + "/Corvane.ini";
        WriteBytes(path, c.bytes);
        CCorvaneDoc doc;
        // A partial load would overwrite this non-default value, so comparing with before shows
        // that a failed load leaves the document alone.
        doc.dateTimeFormat = "before";
        const CCorvaneDoc before = doc;
        std::string error;
        EXPECT_FALSE(Worked(OnNewDocument(dir.path(), doc), error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(doc, before);
        // A failed load never writes defaults over the file and never leaves a companion file
        // beside it.
        EXPECT_EQ(ReadFile(path), c.bytes);
        EXPECT_TRUE(Others(dir.path()).empty());

        // A reload from it leaves the running settings as they were.
        EXPECT_FALSE(Worked(ReadSettingsFile(path, doc), error));
        EXPECT_EQ(doc, before);
    }
}

TEST(SettingsFile, PathThatIsNoFileIsReportedAndLeftAlone) {
    TempDir dir;
    const std::string path = dir.path() + "/Corvane.ini";
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    CCorvaneDoc doc;
    std::string error;
    EXPECT_FALSE(Worked(OnNewDocument(dir.path(), doc), error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // Saving is refused too, and the directory is not replaced by a file.
    EXPECT_FALSE(Worked(WriteSettingsFileIn(dir.path(), doc), error));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_TRUE(Others(dir.path()).empty());
}

TEST(SettingsFile, FailedWriteKeepsTheOldFileWhole) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(Worked(WriteSettingsFileIn(dir.path(), WithFilter()), error)) << error;
    const std::string path = dir.path() + "/Corvane.ini";
    const std::string before = ReadFile(path);

    // A file size limit makes the write itself fail part way, as a full disk does.
    CCorvaneDoc big = WithFilter();
    // 100000 bytes is far past the 4096-byte limit set below, so the write stops part way.
    big.mailBody = std::string(100000, 'x');
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ turns a write past the limit into an error instead of a signal ending the
    // test process.
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = Worked(WriteSettingsFileIn(dir.path(), big), error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_NE(error.find("cannot write " + path), std::string::npos) << error;
    // The failed save must neither change the old file nor leave its partial output in the folder.
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_TRUE(Others(dir.path()).empty());
}

TEST(SettingsFile, MissingFolderFailsToSave) {
    TempDir dir;
    std::string error;
    // Saving does not create the folder; loading must name the missing folder in its error.
    EXPECT_FALSE(Worked(WriteSettingsFileIn(dir.path() + "/absent", CCorvaneDoc{}), error));
    EXPECT_FALSE(error.empty());
    CCorvaneDoc doc;
    EXPECT_FALSE(Worked(OnNewDocument(dir.path() + "/absent", doc), error));
    EXPECT_NE(error.find("absent"), std::string::npos) << error;
}

}  // namespace
}  // namespace corvane
