#include "engine/log_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "engine/log_line.h"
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

namespace {

std::string Line(int i, const char* message = "m") {
    return FormatLogLine({std::to_string(i), "User.Notice", "h", message});
}

// A gate a callback waits at until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool reached = false, open = false;
    void Wait() {
        std::unique_lock lock(mutex);
        reached = true;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
    }
    bool WaitReached() {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return reached; });
    }
    void Open() {
        std::lock_guard lock(mutex);
        open = true;
        cv.notify_all();
    }
};

}  // namespace

// While a rewrite or a reader is busy with the file, appends go in at once:
// they wait for nobody but a rewrite's last step.
TEST(LogStore, AppendsNeverWaitForAReaderOrTheBodyOfARewrite) {
    TempDir dir;
    const std::string path = dir.path() + "/2026-01-02.log";
    std::string seed;
    for (int i = 0; i < 1000; ++i) seed += Line(i, i == 500 ? "drop" : "keep");
    ASSERT_TRUE(logstore::Append(path, seed));

    Gate rewriteGate, readerGate;
    std::vector<std::string> seenByKeep;
    std::thread rewriter([&] {
        const auto r = logstore::Rewrite(path, [&](std::string_view line) {
            seenByKeep.emplace_back(line);
            if (seenByKeep.size() == 700) rewriteGate.Wait();
            return line.find("drop") == std::string_view::npos;
        });
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.removed, 1u);
        EXPECT_EQ(r.kept, 999u + 3u);
    });
    std::thread reader([&] {
        size_t n = 0;
        EXPECT_TRUE(logstore::ReadLines(path, [&](std::string_view) {
            if (++n == 10) readerGate.Wait();
        }));
        EXPECT_EQ(n, 1000u);  // the file as it was when reading began
    });
    ASSERT_TRUE(rewriteGate.WaitReached());
    ASSERT_TRUE(readerGate.WaitReached());

    logstore::Appender appender;
    for (int i = 1000; i < 1003; ++i) {
        EXPECT_EQ(appender.TryAppend(path, Line(i, "new"), /*wait=*/false),
                  logstore::AppendOutcome::Written);
    }
    readerGate.Open();
    rewriteGate.Open();
    reader.join();
    rewriter.join();
    // The lines appended during the rewrite passed keep() and are in the new file.
    EXPECT_EQ(seenByKeep.size(), 1003u);
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        if (i != 500) expected += Line(i, "keep");
    }
    for (int i = 1000; i < 1003; ++i) expected += Line(i, "new");
    EXPECT_EQ(corvane::testing::ReadFile(path), expected);
}

// Held by the last step of a rewrite (or by anyone), the lock makes a
// non-waiting append say Busy and write nothing.
TEST(LogStore, ALockedFileMakesTryAppendBusy) {
    TempDir dir;
    const std::string path = dir.path() + "/a.log";
    ASSERT_TRUE(logstore::Append(path, Line(1)));
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    logstore::Appender appender;
    size_t written = 99;
    EXPECT_EQ(appender.TryAppend(path, Line(2), false, &written), logstore::AppendOutcome::Busy);
    EXPECT_EQ(written, 0u);
    ::close(fd);
    EXPECT_EQ(appender.TryAppend(path, Line(2), false), logstore::AppendOutcome::Written);
    EXPECT_EQ(corvane::testing::ReadFile(path), Line(1) + Line(2));
}

// A full disk (here: a file size limit) leaves whole lines only, and the next
// event after space returns is a line of its own. A crash inside a line is
// mended the same way.
TEST(LogStore, AFailedAppendLeavesNoPartialLine) {
    TempDir dir;
    const std::string path = dir.path() + "/full.log";
    ASSERT_TRUE(logstore::Append(path, Line(1, "before")));
    const size_t start = corvane::testing::ReadFile(path).size();
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Room for one line and part of the next.
        limit.rlim_cur = start + Line(1797108642, "Security.Critical first").size() + 10;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
        logstore::Appender appender;
        size_t written = 0;
        const std::string batch = Line(1797108642, "Security.Critical first") +
                                  Line(1797108643, "second") + Line(1797108644, "third");
        if (appender.TryAppend(path, batch, true, &written) != logstore::AppendOutcome::Failed) {
            ::_exit(11);
        }
        if (appender.LastError().find("File too large") == std::string::npos) ::_exit(12);
        if (written != Line(1797108642, "Security.Critical first").size()) ::_exit(13);
        limit.rlim_cur = limit.rlim_max;  // space returns
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(14);
        ::_exit(appender.Append(path, Line(5, "after space returned")) ? 0 : 15);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(corvane::testing::ReadFile(path), Line(1, "before") +
                                                    Line(1797108642, "Security.Critical first") +
                                                    Line(5, "after space returned"));

    // A crash left half a line: the next append ends it first.
    const std::string crashed = dir.path() + "/crashed.log";
    std::ofstream(crashed, std::ios::binary) << Line(1) << "2,User.Noti";
    ASSERT_TRUE(logstore::Append(crashed, Line(3)));
    std::vector<std::string> lines;
    ASSERT_TRUE(logstore::ReadLines(crashed, [&](std::string_view l) { lines.emplace_back(l); }));
    EXPECT_EQ(lines,
              (std::vector<std::string>{"1,User.Notice,h,m", "2,User.Noti", "3,User.Notice,h,m"}));
}

// A group member of the shared folder may plant links and FIFOs: none of them
// is followed, written through, or waited on.
TEST(LogStore, LinksAndOtherFilesAreNeverFollowed) {
    TempDir dir;
    const std::string secret = dir.path() + "/secret";
    std::ofstream(secret) << "root only\n";
    ::chmod(secret.c_str(), 0600);

    const std::string symlink = dir.path() + "/2026-01-03.log";
    ASSERT_EQ(::symlink(secret.c_str(), symlink.c_str()), 0);
    const std::string hardlink = dir.path() + "/2026-01-04.log";
    ASSERT_EQ(::link(secret.c_str(), hardlink.c_str()), 0);
    const std::string fifo = dir.path() + "/2026-01-05.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0660), 0);

    struct Case {
        const std::string* path;
        const char* reason;
    } cases[] = {{&symlink, "Too many levels of symbolic links"},
                 {&hardlink, "Too many links"},
                 {&fifo, "Invalid argument"}};
    for (const auto& c : cases) {
        logstore::Appender appender;
        EXPECT_EQ(appender.TryAppend(*c.path, Line(1), false), logstore::AppendOutcome::Failed);
        EXPECT_NE(appender.LastError().find(c.reason), std::string::npos)
            << *c.path << ": " << appender.LastError();
        logstore::LineReader reader;
        EXPECT_FALSE(reader.Open(*c.path)) << *c.path;
        EXPECT_FALSE(logstore::Rewrite(*c.path, [](std::string_view) { return false; }).ok);
    }
    EXPECT_EQ(corvane::testing::ReadFile(secret), "root only\n");
    // Only the regular files are listed.
    std::ofstream(dir.path() + "/2026-01-06.log") << Line(1);
    EXPECT_EQ(logstore::ListLogFiles(dir.path()),
              (std::vector<std::string>{hardlink, dir.path() + "/2026-01-06.log"}));
}

// Readers take lines of any length in bounded chunks, with every line end
// the files may hold.
TEST(LogStore, ReaderTakesEveryLineEndAndLinesLongerThanAChunk) {
    TempDir dir;
    const std::string path = dir.path() + "/long.log";
    const std::string huge(3 << 20, 'x');
    std::ofstream(path, std::ios::binary) << "1,a\r\r\n2,b\r\n3,c\n" << huge << "\r\r\n4,last";
    std::vector<std::string> lines;
    ASSERT_TRUE(logstore::ReadLines(path, [&](std::string_view l) { lines.emplace_back(l); }));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "1,a");
    EXPECT_EQ(lines[1], "2,b");
    EXPECT_EQ(lines[2], "3,c");
    EXPECT_EQ(lines[3], huge);
    EXPECT_EQ(lines[4], "4,last");
}
