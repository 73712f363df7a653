/*
 * Checks the helpers for files written in one step: which names count as leftovers of an
 * interrupted write, which leftovers a cleanup may delete, how a ReplacementFile puts its content
 * in place, and when a socket's mode may be set. Each test builds real files, locks, links and
 * sockets in its own TempDir and judges the helpers by what is left in that folder afterwards. A
 * ReplacementFile is created, written through fd(), then committed or dropped, and the cleanup
 * test also checks that a cleanup run while one is open leaves it able to commit.
 */
#include "platform/safe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/engine_test_util.h"
#include "support/local_socket.h"
#include "support/result.h"

using namespace corvane;
using namespace corvane::testing;
namespace fs = std::filesystem;

// The cases pin the accepted form: a name with something before its last dot, then six letters or
// digits, with or without "tmp" in front. Five characters, a dash among the six, ".tmpabcdef" with
// nothing before its dot, and plain extensions are rejected.
TEST(SafeFile, TemporaryNames) {
    struct Case {
        const char* name;
        bool temporary;
    } cases[] = {
        {"2026-01-01.log.tmpAb12Cd", true},
        {"Corvane.txt.tmpzzzzzz", true},
        {"Corvane.ini.Xy9876", true},
        {".Corvane.export.q1w2e3", true},
        {"2026-01-01.log", false},
        {"2026-01-01.log.tmpAb12C", false},
        {"Corvane.ini", false},
        {"Corvane.ini.Xy987-", false},
        {".tmpabcdef", false},
        {"notes.tmp", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::IsTemporaryName(c.name), c.temporary) << c.name;
}

TEST(SafeFile, LeftoversOfACrashGoAndFilesInUseStay) {
    TempDir dir;
    auto write = [&](const std::string& name) {
        std::ofstream(dir.path() + "/" + name) << "x";
        return dir.path() + "/" + name;
    };
    write("2026-01-01.log.tmpAAAAAA");
    write("Corvane.ini.BBBBBB");
    write("2026-01-01.log");
    write("Corvane.ini");
    const std::string inUse = write("2026-01-02.log.tmpCCCCCC");
    const int holder = ::open(inUse.c_str(), O_RDONLY);
    // The exclusive flock on this leftover marks it as in use, so it must survive the cleanup.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // A link named like a leftover is not followed, so its target stays.
    const std::string target = write("target");
    // This link is named like a leftover; both the link and its target must remain.
    ASSERT_EQ(::symlink(target.c_str(), (dir.path() + "/x.log.tmpDDDDDD").c_str()), 0);
    // A file being made by ReplacementFile is in use too.
    platform::ReplacementFile making;
    std::string error;
    ASSERT_TRUE(Worked(making.Create(dir.path() + "/Corvane.txt", 0640), error)) << error;

    // Only the two unheld leftovers are removed; the locked one, the link and the temporary file
    // of the open ReplacementFile stay.
    EXPECT_EQ(platform::RemoveStaleTemporaryFiles(dir.path()), 2u);
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path())) left.insert(e.path().filename());
    const std::set<std::string> expected{"2026-01-01.log", "Corvane.ini",
                                         "2026-01-02.log.tmpCCCCCC", "target", "x.log.tmpDDDDDD"};
    for (const auto& name : expected) EXPECT_TRUE(left.count(name)) << name;
    EXPECT_FALSE(left.count("2026-01-01.log.tmpAAAAAA"));
    EXPECT_FALSE(left.count("Corvane.ini.BBBBBB"));
    ::close(holder);

    // The commit after the cleanup works, which shows the cleanup kept the ReplacementFile's
    // temporary file, and the result has the asked 0640.
    ASSERT_TRUE(Worked(making.Commit(), error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() + "/Corvane.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SafeFile, ReplacementIsAllOrNothingAndRespectsAnExistingName) {
    TempDir dir;
    const std::string target = dir.path() + "/Corvane.ini";
    std::ofstream(target) << "old";
    const mode_t old = ::umask(077);
    std::string error;
    {
        // This file is dropped without a commit, so its temporary file is removed and the old
        // content stays.
        platform::ReplacementFile file;
        ASSERT_TRUE(Worked(file.Create(target, 0660), error)) << error;
        ASSERT_EQ(::write(file.fd(), "new", 3), 3);
        // Not committed: the old file stays and nothing is left beside it.
    }
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    {
        platform::ReplacementFile file;
        ASSERT_TRUE(Worked(file.Create(target, 0660), error)) << error;
        ASSERT_EQ(::write(file.fd(), "new", 3), 3);
        bool existed = false;
        // A commit that may not replace fails on the existing name and reports through the pointer
        // that it existed. The file can still be committed, and the replacing Commit that follows
        // succeeds.
        EXPECT_FALSE(Worked(file.Commit(/*replace=*/false, &existed), error));
        EXPECT_TRUE(existed);
        EXPECT_TRUE(Worked(file.Commit(), error)) << error;
    }
    ::umask(old);
    EXPECT_EQ(ReadFile(target), "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // Under umask 077 the committed file still has the asked 0660.
    EXPECT_EQ(st.st_mode & 07777, 0660u);  // whatever the umask
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// A name that no longer holds our socket (a link, someone else's file) gets
// no mode: a link's target stays as it was.
TEST(SafeFile, SocketModeIsSetOnlyOnOurOwnSocket) {
    TempDir dir;
    const std::string socketPath = dir.path() + "/s.sock";
    const int fd = BindUnix(socketPath, SOCK_SEQPACKET);
    ASSERT_GE(fd, 0);
    // The mode is set on a socket this test bound itself and is read back with lstat, so the name
    // itself, not a link target, carries 0660.
    EXPECT_TRUE(platform::SetOwnSocketMode(socketPath, 0660));
    struct stat st {};
    ASSERT_EQ(::lstat(socketPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    ::close(fd);

    const std::string target = dir.path() + "/target";
    std::ofstream(target) << "x";
    ::chmod(target.c_str(), 0600);
    const std::string link = dir.path() + "/planted.sock";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // A link and a regular file are both refused, and the target keeps 0600.
    EXPECT_FALSE(platform::SetOwnSocketMode(link, 0666));
    EXPECT_FALSE(platform::SetOwnSocketMode(target, 0666));  // not a socket
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}
