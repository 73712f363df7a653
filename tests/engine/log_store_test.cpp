#include "engine/log_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <set>
#include <thread>

#include "engine_test_util.h"

using namespace corvane;
using corvane::testing::TempDir;

TEST(LogStore, AppendCreatesSharedFileWithCrCrLf) {
    TempDir dir;
    const std::string path = dir.path() + "/2026-01-01.log";
    const mode_t old = ::umask(022);
    EXPECT_TRUE(logstore::Append(path, FormatLogLine({"1", "User.Notice", "h", "a"})));
    ::umask(old);
    EXPECT_TRUE(logstore::Append(path, FormatLogLine({"2", "User.Notice", "h", "b"})));
    EXPECT_EQ(corvane::testing::ReadFile(path), "1,User.Notice,h,a\r\r\n2,User.Notice,h,b\r\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_FALSE(logstore::Append(dir.path() + "/missing/x.log", "x\r\r\n"));
}

TEST(LogStore, RewriteDropsLinesAndDeletesEmptyFile) {
    TempDir dir;
    const std::string path = dir.path() + "/a.log";
    ASSERT_TRUE(logstore::Append(path, "1,P,h,keep\r\r\n2,P,h,drop\r\n3,P,h,keep\n"));
    auto r = logstore::Rewrite(
        path, [](std::string_view line) { return line.find("keep") != std::string_view::npos; });
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.kept, 2u);
    EXPECT_EQ(r.removed, 1u);
    EXPECT_EQ(corvane::testing::ReadFile(path), "1,P,h,keep\r\r\n3,P,h,keep\r\r\n");
    r = logstore::Rewrite(path, [](std::string_view) { return false; });
    EXPECT_TRUE(r.deleted);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Appends racing with rewrites that drop one marked line each time: every
// appended event must survive in the final file, once. Run with the plain
// append and with the engine's appender that keeps the file open.
class LogStoreRace : public ::testing::TestWithParam<bool> {};

TEST_P(LogStoreRace, NoAppendIsLostDuringRewrites) {
    const bool keepOpen = GetParam();
    logstore::Appender appender;
    TempDir dir;
    const std::string path = dir.path() + "/race.log";
    constexpr int kEvents = 3000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kEvents; ++i) {
            std::string lines = FormatLogLine({std::to_string(i), "User.Notice", "h", "keep"});
            if (i % 10 == 0) lines += FormatLogLine({"0", "User.Debug", "h", "drop"});
            if (!(keepOpen ? appender.Append(path, lines) : logstore::Append(path, lines))) break;
        }
        done = true;
    });
    int rewrites = 0;
    while (!done) {
        logstore::Rewrite(path, [](std::string_view line) {
            return line.find("drop") == std::string_view::npos;
        });
        ++rewrites;
    }
    writer.join();
    std::set<std::string> seen;
    size_t lines = 0;
    ASSERT_TRUE(logstore::ReadLines(path, [&](std::string_view line) {
        EventRecord ev = ParseLogLine(line);
        if (ev.message == "keep") {
            ++lines;
            seen.insert(ev.time);
        }
    }));
    EXPECT_EQ(lines, static_cast<size_t>(kEvents));
    EXPECT_EQ(seen.size(), static_cast<size_t>(kEvents));
    EXPECT_GT(rewrites, 0);
}

INSTANTIATE_TEST_SUITE_P(Writers, LogStoreRace, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Appender" : "Append"; });

TEST(LogStore, AppenderFollowsDeletionAndNewDay) {
    TempDir dir;
    const std::string a = dir.path() + "/a.log", b = dir.path() + "/b.log";
    logstore::Appender appender;
    ASSERT_TRUE(appender.Append(a, "1\r\r\n"));
    std::filesystem::remove(a);  // the window deleted every event of the day
    ASSERT_TRUE(appender.Append(a, "2\r\r\n"));
    ASSERT_TRUE(appender.Append(b, "3\r\r\n"));
    EXPECT_EQ(corvane::testing::ReadFile(a), "2\r\r\n");
    EXPECT_EQ(corvane::testing::ReadFile(b), "3\r\r\n");
}
