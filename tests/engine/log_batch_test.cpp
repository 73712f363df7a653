/*
 * Tests LogBatch, which holds event lines in memory and appends them to the daily log file of a
 * folder on Flush, keeping them while the file is locked or a write fails. The first test takes a
 * flock on the file itself. Flush must then return without writing, and a later flush must write
 * every held line in order. The second test runs in a forked child under a file size limit, so
 * only the child sees the write errors. It then offers a folder that does not exist, to check the
 * bound on pending bytes and the count of dropped events.
 */
#include "engine/log_batch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "engine/log_line.h"
#include "engine_test_util.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Builds the i-th test event with a fixed time and priority, so FormatLogLine(Event(i)) gives the
// exact bytes expected in the file, and the messages tell the events apart.
EventRecord Event(int i) {
    return {"1700000000", "User.Notice", "h", "event " + std::to_string(i)};
}

}  // namespace

TEST(LogBatch, LinesWaitForALockedFileInOrder) {
    TempDir dir;
    const std::string file = dir.path() + "/" + DailyLogFileName(1700000000);
    LogBatch batch;
    batch.Add(1700000000, Event(0));
    // The first flush creates the day's file, which the test must be able to open before it can
    // lock it.
    batch.Flush(dir.path());
    ASSERT_TRUE(batch.empty());
    const int fd = ::open(file.c_str(), O_RDONLY);
    // The exclusive flock stands for another holder of the file; the batch must keep its lines
    // rather than block on the lock.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    for (int i = 1; i < 4; ++i) {
        batch.Add(1700000000, Event(i));
        batch.Flush(dir.path());  // returns at once
        EXPECT_TRUE(batch.waiting());
        EXPECT_FALSE(batch.failing());
    }
    ::close(fd);
    // With the lock released, one flush writes the three held events after event 0, in the order
    // they were added.
    batch.Flush(dir.path());
    EXPECT_TRUE(batch.empty());
    std::string expected;
    for (int i = 0; i < 4; ++i) expected += FormatLogLine(Event(i));
    EXPECT_EQ(ReadFile(file), expected);
}

// A full disk (a file size limit here) keeps the lines until space returns;
// beyond the bound new events are counted as lost, never half written.
TEST(LogBatch, AFullDiskLosesNothingUntilTheBoundAndLeavesNoPartialLine) {
    TempDir dir;
    const std::string file = dir.path() + "/" + DailyLogFileName(1700000000);
    // The size limit and the ignored SIGXFSZ are set in a child so they do not touch the test
    // process; each failed check exits with its own code.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t hard = limit.rlim_max;
        // Room for one line plus five bytes, so of three events only the first fits whole; a
        // 40-byte line, for example, gives a limit of 45.
        limit.rlim_cur = FormatLogLine(Event(0)).size() + 5;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
        LogBatch batch;
        for (int i = 0; i < 3; ++i) batch.Add(1700000000, Event(i));
        batch.Flush(dir.path());
        if (!batch.failing() || batch.LastError().find("File too large") == std::string::npos) {
            ::_exit(11);
        }
        if (ReadFile(file) != FormatLogLine(Event(0))) ::_exit(12);
        batch.Add(1700000000, Event(3));
        limit.rlim_cur = hard;  // space returns
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(13);
        // Once space is back, FlushAtEnd must write both the held events and the one added
        // meanwhile, with nothing dropped.
        batch.FlushAtEnd(dir.path(), 5000);
        if (batch.failing() || batch.TakeDropped() != 0) ::_exit(14);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::string expected;
    for (int i = 0; i < 4; ++i) expected += FormatLogLine(Event(i));
    EXPECT_EQ(ReadFile(file), expected);

    // A folder that never takes anything: the bound holds and losses are counted.
    LogBatch stuck;
    const std::string missing = dir.path() + "/missing";
    const std::string big(1 << 16, 'x');
    size_t added = 0;
    // Offers 64 KiB lines until 4 MiB beyond kMaxPendingBytes have been added, so the pending
    // bound is passed and some events must be dropped.
    while (added * big.size() < LogBatch::kMaxPendingBytes + (4 << 20)) {
        stuck.Add(1700000000, {"1", "User.Notice", "h", big});
        ++added;
        stuck.Flush(missing);
    }
    EXPECT_TRUE(stuck.failing());
    const uint64_t dropped = stuck.TakeDropped();
    EXPECT_GT(dropped, 0u);
    stuck.FlushAtEnd(missing, 0);
    // Each added event was either counted as dropped during the loop or by the final FlushAtEnd
    // with no time to wait, so the two counts add up to added.
    EXPECT_EQ(dropped + stuck.TakeDropped(), added);
}
