// The per-user log-on entry.
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include "engine/engine_test_util.h"
#include "support/result.h"

using namespace corvane;
using namespace corvane::testing;

// An absolute XDG_CONFIG_HOME is used as it stands. A relative or unset one falls back to HOME
// plus "/.config".
TEST(Autostart, EntryLivesUnderXdgConfigHomeElseHomeConfig) {
    ::setenv("XDG_CONFIG_HOME", "/srv/conf", 1);
    EXPECT_EQ(platform::AutostartEntryPath(), "/srv/conf/autostart/corvane.desktop");
    ::setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    ::setenv("HOME", "/home/ann", 1);
    EXPECT_EQ(platform::AutostartEntryPath(), "/home/ann/.config/autostart/corvane.desktop");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::AutostartEntryPath(), "/home/ann/.config/autostart/corvane.desktop");
}

TEST(Autostart, WriteCreatesFoldersAndStartsTheProgramWithAutoRun) {
    TempDir dir;
    ::setenv("XDG_CONFIG_HOME", (dir.path() + "/deep/config").c_str(), 1);
    platform::XdgAutostart entry("/opt/corvane");
    EXPECT_FALSE(entry.HasEntry());
    std::string error;
    ASSERT_TRUE(Worked(entry.WriteEntry(), error)) << error;
    const std::string text = ReadFile(platform::AutostartEntryPath());
    // The Exec line joins the folder with "corvane" and adds "/autoRun", and the rfind at 0 checks
    // that the file begins with the section header.
    EXPECT_NE(text.find("\nExec=/opt/corvane/corvane /autoRun\n"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_TRUE(entry.HasEntry());
    // An entry for a program elsewhere is not ours.
    EXPECT_FALSE(platform::XdgAutostart("/usr/bin").HasEntry());

    ASSERT_TRUE(Worked(entry.RemoveEntry(), error)) << error;
    EXPECT_FALSE(entry.HasEntry());
    EXPECT_TRUE(Worked(entry.RemoveEntry(), error)) << "removing a missing entry is no failure";
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(Autostart, ExecQuotesPathsWithBlanksAndDoublesPercent) {
    // A path with a blank is quoted as a whole, and '%' is written as "%%".
    EXPECT_NE(platform::AutostartEntryText("/opt/my apps")
                  .find("Exec=\"/opt/my apps/corvane\" /autoRun\n"),
              std::string::npos);
    EXPECT_NE(platform::AutostartEntryText("/opt/50%").find("Exec=/opt/50%%/corvane /autoRun\n"),
              std::string::npos);
}

TEST(Autostart, UnwritableFolderIsAFailure) {
    // The second argument gives the entry path directly; folders cannot be created under /proc, so
    // the write fails with an error text.
    platform::XdgAutostart entry("/opt/corvane", "/proc/corvane/autostart/corvane.desktop");
    std::string error;
    EXPECT_FALSE(Worked(entry.WriteEntry(), error));
    EXPECT_FALSE(error.empty());
}
