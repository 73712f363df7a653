/*
 * Tests platform::EnsureDataFolder, which creates a data folder along with its missing parents,
 * and platform::SyslogPortOverride, which reads CORVANE_SYSLOG_PORT. ModeOf and GroupOf read a
 * path's permission bits and group, giving 0 and -1 when stat fails. EnsureUnderUmask runs the
 * creation in a forked child, so the umask it sets never reaches the test process. The folder
 * tests check the resulting modes under several umasks, that existing levels keep their modes,
 * and, as root only, the message for a folder the user cannot write.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/engine_test_util.h"
#include "platform/paths.h"
#include "support/result.h"
#include "test_user.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits; a setgid folder open to owner and group reads 02770.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

gid_t GroupOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_gid : static_cast<gid_t>(-1);
}

// EnsureDataFolder in a child process whose umask is `mask`.
bool EnsureUnderUmask(mode_t mask, const std::string& folder, const char* group) {
    // The child reports the result through its exit status, 0 for success and 1 for failure.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::umask(mask);
        ::_exit(platform::EnsureDataFolder(folder, group).ok() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that dies of a signal also counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

TEST(DataFolder, EveryNewLevelLetsTheGroupThroughUnderAnyUmask) {
    // Any group this process may hand folders to stands in for "corvane".
    const group* shared = ::getgrgid(::getegid());
    ASSERT_NE(shared, nullptr);
    // Even 0277, which masks the owner's own write bit, must still give 0755 parents and a 02770
    // data folder owned by the group.
    for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0277}}) {
        TempDir dir;
        const std::string data = dir.path() + "/var/lib/Maker/Corvane";
        ASSERT_TRUE(EnsureUnderUmask(mask, data, shared->gr_name)) << std::oct << mask;
        EXPECT_EQ(ModeOf(dir.path() + "/var"), 0755u) << std::oct << mask;
        EXPECT_EQ(ModeOf(dir.path() + "/var/lib/Maker"), 0755u) << std::oct << mask;
        EXPECT_EQ(ModeOf(data), 02770u) << std::oct << mask;
        EXPECT_EQ(GroupOf(data), shared->gr_gid);
    }
}

TEST(DataFolder, ExistingLevelsAreLeftAloneAndAnUnwritableFolderIsReported) {
    std::string why;
    const TestUser* user = UnprivilegedUser(&why);
    ASSERT_NE(user, nullptr) << why;
    TempDir dir;
    ::chmod(dir.path().c_str(), 0711);
    ASSERT_EQ(::mkdir((dir.path() + "/mine").c_str(), 0700), 0);
    // An unknown group does not fail the call, and the existing "mine" keeps its 0700.
    ASSERT_TRUE(platform::EnsureDataFolder(dir.path() + "/mine/data", "no-such-group"));
    EXPECT_EQ(ModeOf(dir.path() + "/mine"), 0700u);

    // Someone else's folder: the user cannot use it and is told so.
    if (::geteuid() != 0) return;  // without root there is no one else here
    const std::string foreign = dir.path() + "/foreign";
    ASSERT_EQ(::mkdir(foreign.c_str(), 0755), 0);
    // The lambda's result comes back as rc: 1 if the call wrongly worked, 2 for a different
    // message, 0 for the expected one.
    const int rc = RunAsUser(*user, [&] {
        std::string error;
        if (Worked(platform::EnsureDataFolder(foreign), error)) return 1;
        return error == "data folder " + foreign + " is not writable: Permission denied" ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
}

// The port override takes what it always took: leading blanks and a '+', then
// digits to the end, 1 to 65535.
TEST(SyslogPortOverride, AcceptsThePortsItAlwaysAccepted) {
    struct Case {
        const char* text;
        std::optional<int> port;
    } cases[] = {
        {"5514", 5514}, {" 5514", 5514}, {"\t+5514", 5514}, {"+1", 1},   {"65535", 65535},
        {"", {}},       {" ", {}},       {"0", {}},         {"-5", {}},  {"65536", {}},
        {"5514 ", {}},  {"55x", {}},     {"+-5", {}},       {"+ 5", {}},
    };
    // The value is copied into keep before the loop, because a later setenv may invalidate the
    // pointer getenv returned; afterwards the variable is restored, or unset if it was absent.
    const char* saved = std::getenv("CORVANE_SYSLOG_PORT");
    const std::string keep = saved ? saved : "";
    for (const Case& c : cases) {
        ::setenv("CORVANE_SYSLOG_PORT", c.text, 1);
        EXPECT_EQ(platform::SyslogPortOverride(), c.port) << '"' << c.text << '"';
    }
    if (saved) {
        ::setenv("CORVANE_SYSLOG_PORT", keep.c_str(), 1);
    } else {
        ::unsetenv("CORVANE_SYSLOG_PORT");
    }
}
