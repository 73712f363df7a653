// Whole files replaced in one step, and the path helpers.
#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/engine_test_util.h"
#include "platform/paths.h"
#include "support/result.h"

using namespace corvane;
using namespace corvane::testing;

// With umask 077, a create mode of 0644 alone would end up as 0644 & ~077 = 0600. The exact 0644
// checked here shows that PublishFile applies the asked mode itself.
TEST(PublishFile, ModeIsTheAskedOneWhateverTheUmaskAtEitherDurability) {
    TempDir dir;
    const std::string path = dir.path() + "/entry.desktop";
    const mode_t old = ::umask(077);
    std::string error;
    ASSERT_TRUE(Worked(platform::PublishFile(path, "one", true, nullptr, {.mode = 0644}), error))
        << error;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // Replacing the file with Durability::kNone and mode 0600 still sets the new mode, so
    // replacement does not keep the old file's bits.
    ASSERT_TRUE(
        Worked(platform::PublishFile(path, "two", true, nullptr,
                                     {.mode = 0600, .durability = platform::Durability::kNone}),
               error))
        << error;
    ::umask(old);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadFile(path), "two");
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(PublishFile, AnExistingFileWinsWhenNotReplacing) {
    TempDir dir;
    const std::string path = dir.path() + "/Corvane.ini";
    std::string error;
    ASSERT_TRUE(Worked(platform::PublishFile(path, "first", true, nullptr), error)) << error;
    bool existed = false;
    // With replace false and the name already taken, publishing fails, reports through the pointer
    // that the file existed, and leaves "first" as the content.
    EXPECT_FALSE(Worked(platform::PublishFile(path, "second", false, &existed), error));
    EXPECT_TRUE(existed);
    EXPECT_EQ(ReadFile(path), "first");
}

TEST(Paths, FolderAndFileNameOfAPath) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/var/lib/x/2026-01-01.log", "/var/lib/x", "2026-01-01.log"},
        {"/corvane", "/", "corvane"},
        {"relative/name", "relative", "name"},
        {"name", ".", "name"},
        {"/folder/", "/folder", ""},
    };
    // The cases pin the edge forms: a file at the root has folder "/", a bare name has folder ".",
    // and a trailing slash gives an empty name with the slash dropped from the folder.
    for (const auto& c : cases) {
        EXPECT_EQ(platform::FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(platform::FileNameOf(c.path), c.name) << c.path;
    }
}
