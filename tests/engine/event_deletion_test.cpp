/*
 * Checks DeleteStoredEvents against real files in a temporary folder. A selection either lists
 * records, each of which removes one equal line, or gives a matchAll test that removes every line
 * it accepts. The result names the removed records and the files that could not be rewritten. A
 * file that loses every line is deleted, a changed file is written anew with its kept lines
 * reformatted, and a file with nothing removed is left alone.
 */
#include "engine/event_deletion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log_store.h"
#include "support/files.h"
#include "test_user.h"

using namespace corvane;
namespace fs = std::filesystem;

namespace {

using corvane::testing::ReadFile;
using corvane::testing::TempDir;

// Fields in order time, priority, host and message, as in a log line.
EventRecord Ev(const char* t, const char* p, const char* h, const char* m) {
    return {t, p, h, m};
}

}  // namespace

// File a holds two equal lines, b a third equal one with a shorter line end, and c nothing that
// any case selects.
TEST(DeleteStoredEvents, RemovesExactlyTheSelectedLines) {
    TempDir dir;
    const std::string a = dir.Write("2024-01-01.log",
                                    "100,User.Debug,10.0.0.1,same\r\r\n"
                                    "100,User.Debug,10.0.0.1,same\r\r\n"
                                    "101,Kernel.Alert,10.0.0.2,disk full, 2 left\r\r\n");
    const std::string b = dir.Write("2024-01-02.log", "100,User.Debug,10.0.0.1,same\r\n");
    const std::string c = dir.Write("2024-01-03.log", "200,User.Debug,host,other\n");
    // A rewrite would give c a new inode even with the same text, so the inode is kept for
    // comparison.
    struct stat before {};
    ASSERT_EQ(::stat(c.c_str(), &before), 0);

    struct Case {
        std::vector<EventRecord> selected;
        std::string expectA, expectB;
        size_t removed;
    } cases[] = {
        // One of two equal rows removes the first equal line only.
        {{Ev("100", "User.Debug", "10.0.0.1", "same")},
         "100,User.Debug,10.0.0.1,same\r\r\n101,Kernel.Alert,10.0.0.2,disk full, 2 left\r\r\n",
         "100,User.Debug,10.0.0.1,same\r\n",
         1},
        // Three equal rows reach into the next file, in file order.
        {{Ev("100", "User.Debug", "10.0.0.1", "same"), Ev("100", "User.Debug", "10.0.0.1", "same"),
          Ev("100", "User.Debug", "10.0.0.1", "same")},
         "101,Kernel.Alert,10.0.0.2,disk full, 2 left\r\r\n",
         "",
         3},
        // A message with commas matches whole; a near miss matches nothing.
        {{Ev("101", "Kernel.Alert", "10.0.0.2", "disk full, 2 left"),
          Ev("101", "Kernel.Alert", "10.0.0.2", "disk full")},
         "100,User.Debug,10.0.0.1,same\r\r\n100,User.Debug,10.0.0.1,same\r\r\n",
         "100,User.Debug,10.0.0.1,same\r\n",
         1},
    };
    // Files a and b are written back before each case, so every case starts from the same files; c
    // is never rewritten, since no case may touch it.
    const std::string originalA = ReadFile(a), originalB = ReadFile(b);
    for (const auto& c2 : cases) {
        dir.Write("2024-01-01.log", originalA);
        dir.Write("2024-01-02.log", originalB);
        StoredEventSelection sel;
        sel.events = c2.selected;
        // The listing of the folder holds all three files, taken in the order a, b, c the cases
        // expect, which is why three equal records take both lines of a and then the one of b.
        auto result = DeleteStoredEvents(logstore::ListLogFiles(dir.path()), sel);
        // In the third case "disk full" is not equal to "disk full, 2 left", so only the whole
        // message removes a line and the count is 1.
        EXPECT_EQ(result.removed.size(), c2.removed);
        EXPECT_TRUE(result.failedFiles.empty());
        if (c2.expectA.empty()) {
            EXPECT_FALSE(fs::exists(a));
        } else {
            EXPECT_EQ(ReadFile(a), c2.expectA);
        }
        if (c2.expectB.empty()) {
            EXPECT_FALSE(fs::exists(b)) << "a file left without lines is deleted";
        } else {
            // Untouched files keep their bytes, line ends included.
            EXPECT_EQ(ReadFile(b), c2.expectB);
        }
    }
    struct stat after {};
    ASSERT_EQ(::stat(c.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "a file without removed lines is not rewritten";
    EXPECT_EQ(ReadFile(c), "200,User.Debug,host,other\n");
}

// matchAll compares the host exactly, so "ROUTER" stays. Because the file changes, every kept line
// is written again in log-line form: "only text" has no commas, reads as a record with only a
// message, and comes back as ",,,only text" with a \r\r\n end.
TEST(DeleteStoredEvents, WholeGroupsAndReformedKeptLines) {
    TempDir dir;
    const std::string a = dir.Write("a.log",
                                    "1,User.Debug,router,one\r\r\n"
                                    "only text\r\r\n"
                                    "2,User.Debug,ROUTER,two\r\r\n"
                                    "3,User.Debug,switch,three\r\r\n");
    StoredEventSelection sel;
    sel.matchAll = [](const EventRecord& ev) { return ev.host == "router"; };
    auto result = DeleteStoredEvents({a, (dir / "gone.log").string()}, sel);
    ASSERT_EQ(result.removed.size(), 1u);
    EXPECT_EQ(result.removed[0], Ev("1", "User.Debug", "router", "one"));
    EXPECT_TRUE(result.failedFiles.empty()) << "a missing file is skipped quietly";
    EXPECT_EQ(ReadFile(a),
              ",,,only text\r\r\n"
              "2,User.Debug,ROUTER,two\r\r\n"
              "3,User.Debug,switch,three\r\r\n");
}

// Runs the deletion as a user without privileges, and the result comes back through the return
// code: 1 if a record was reported removed, 2 if the failed list is not exactly a. As root, a is
// first given to that user.
TEST(DeleteStoredEvents, UnwritableFolderKeepsLinesAndReportsNothingRemoved) {
    std::string why;
    const corvane::testing::TestUser* user = corvane::testing::UnprivilegedUser(&why);
    ASSERT_NE(user, nullptr) << why;
    TempDir dir;
    const std::string a = dir.Write("a.log", "1,User.Debug,h,m\r\r\n");
    // The user may write the file but not the folder, so no new file can replace it.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(a.c_str(), user->uid, user->gid), 0);
    }
    ::chmod(dir.path().c_str(), 0555);
    const int rc = corvane::testing::RunAsUser(*user, [&] {
        StoredEventSelection sel;
        sel.events = {Ev("1", "User.Debug", "h", "m")};
        auto result = DeleteStoredEvents({a}, sel);
        if (!result.removed.empty()) return 1;
        if (result.failedFiles != std::vector<std::string>{a}) return 2;
        return 0;
    });
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(ReadFile(a), "1,User.Debug,h,m\r\r\n");
}
