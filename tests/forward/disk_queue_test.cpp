/*
 * Tests DiskQueue, a folder of .seg segment files and a head file, through append, read, commit
 * and reopen. A reader copies Head into a QueuePosition, and Read advances that position while
 * filling a QueueBatch. Commit, given a batch end and a record count, takes that many off the
 * queued count. Each message carries its record number, so tests check order by decoding payloads.
 * The cases cover restarts, damaged segment tails, the byte limit, a spoiled head slot, a
 * concurrent writer and reader, and a symlinked folder.
 */
#include "forward/disk_queue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/engine_test_util.h"
#include "forward/queue_record.h"
#include "support/result.h"

namespace corvane::forward {
namespace {

using corvane::testing::TempDir;
using corvane::testing::Worked;

// The message is "message <i> " padded with x to size bytes and the time is 1700000000+i.
// ReadAll's substr(8) skips "message ", and stoi stops at the blank to recover i.
std::string Record(int i, size_t size = 40) {
    std::string message = "message " + std::to_string(i) + " ";
    message.resize(size, 'x');
    std::string out;
    AppendQueueRecord(out, {1700000000 + i, 13, "10.0.0.1", message});
    return out;
}

// The opened queue, or null with the reason in `error`.
std::unique_ptr<DiskQueue> OpenQueue(const std::string& folder, uint64_t limitBytes,
                                     std::string& error,
                                     std::vector<std::string>* notes = nullptr) {
    Result<std::unique_ptr<DiskQueue>> opened = DiskQueue::Open(folder, limitBytes, notes);
    error = opened.error();
    return opened ? std::move(opened).value() : nullptr;
}

// Appends records first..last (inclusive) one append each.
void AppendRange(DiskQueue& q, int first, int last, size_t size = 40) {
    std::string error;
    for (int i = first; i <= last; ++i) {
        // Append's second argument is the number of records in the bytes, here one.
        ASSERT_TRUE(Worked(q.Append(Record(i, size), 1), error)) << error;
    }
}

// Reads everything from `at`, returning the number at the start of each message.
std::vector<int> ReadAll(DiskQueue& q, QueuePosition& at, QueueBatch* keep = nullptr) {
    std::vector<int> numbers;
    QueueBatch batch;
    // The same batch is passed each time, and Read returns how many records it added. The loop
    // stops at zero or an error, and an error surfaces in the empty-string check below.
    Result<size_t> read = q.Read(at, 4096, batch);
    while (read.value_or(0) > 0) read = q.Read(at, 4096, batch);
    EXPECT_EQ(read.error(), "");
    for (size_t i = 0; i < batch.size(); ++i) {
        QueuedEvent e;
        EXPECT_TRUE(DecodeQueueRecord(batch.Payload(i), e));
        numbers.push_back(std::stoi(std::string(e.message.substr(8))));
    }
    if (keep) *keep = std::move(batch);
    return numbers;
}

std::vector<int> Range(int first, int last) {
    std::vector<int> v;
    for (int i = first; i <= last; ++i) v.push_back(i);
    return v;
}

TEST(DiskQueue, CommittedRecordsNeverComeBackAndTheRestSurviveARestart) {
    TempDir dir;
    const std::string folder = dir.path() + "/q";
    std::string error;
    {
        auto q = OpenQueue(folder, 1 << 20, error);
        ASSERT_TRUE(q) << error;
        AppendRange(*q, 1, 100);
        QueuePosition at = q->Head();
        QueueBatch batch;
        EXPECT_EQ(ReadAll(*q, at, &batch), Range(1, 100));
        // ends[39] is the position after the fortieth record, so 60 stay queued and a reopen
        // restores that count.
        q->Commit(batch.ends[39], 40);  // the target took 1..40
        EXPECT_EQ(q->Counts().queued, 60u);
    }
    {
        auto q = OpenQueue(folder, 1 << 20, error);
        ASSERT_TRUE(q) << error;
        EXPECT_EQ(q->Counts().queued, 60u);
        QueuePosition at = q->Head();
        EXPECT_EQ(ReadAll(*q, at), Range(41, 100));
        // New records go after them, in a new file.
        AppendRange(*q, 101, 110);
        EXPECT_EQ(ReadAll(*q, at), Range(101, 110));
        // at now sits after record 110, so committing it with 70 takes the 60 old records and the
        // 10 new ones.
        q->Commit(at, 70);
        EXPECT_EQ(q->Counts().queued, 0u);
    }
    auto q = OpenQueue(folder, 1 << 20, error);
    QueuePosition at = q->Head();
    EXPECT_TRUE(ReadAll(*q, at).empty());
    // Taken segments are removed: only the new, empty tail is left.
    size_t segments = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        segments += e.path().extension() == ".seg";
    }
    EXPECT_EQ(segments, 1u);
}

TEST(DiskQueue, ATornOrDamagedEndIsCutAndTheWholeRecordsStay) {
    // What a crash in the middle of a write leaves, and a flipped byte.
    const std::vector<std::pair<std::string, std::function<void(std::string&)>>> damages = {
        {"half a header", [](std::string& f) { f += Record(99).substr(0, 5); }},
        {"half a record", [](std::string& f) { f += Record(99).substr(0, 30); }},
        {"flipped byte", [](std::string& f) { f[f.size() - 3] ^= 0x40; }},
        {"huge length", [](std::string& f) { f += std::string("\xff\xff\xff\x7f", 4) + "junk"; }},
    };
    for (const auto& [name, damage] : damages) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string folder = dir.path() + "/q";
        std::string error;
        {
            auto q = OpenQueue(folder, 1 << 20, error);
            ASSERT_TRUE(q) << error;
            AppendRange(*q, 1, 10);
        }
        const std::string seg = folder + "/" + SegmentFileName(1);
        std::string bytes = corvane::testing::ReadFile(seg);
        damage(bytes);
        std::ofstream(seg, std::ios::binary | std::ios::trunc) << bytes;

        std::vector<std::string> notes;
        auto q = OpenQueue(folder, 1 << 20, error, &notes);
        ASSERT_TRUE(q) << error;
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find("cut off"), std::string::npos) << notes[0];
        QueuePosition at = q->Head();
        const auto read = ReadAll(*q, at);
        const auto expected = name == "flipped byte" ? Range(1, 9) : Range(1, 10);
        EXPECT_EQ(read, expected);
        EXPECT_EQ(q->Counts().queued, expected.size());
    }
}

// With a 64 KiB limit, appends drop from the oldest end. queued plus dropped still equals 5000,
// bytes stay within the limit plus 100, and the survivors are exactly dropped+1..5000.
TEST(DiskQueue, AtTheLimitTheOldestAreDroppedAndCounted) {
    TempDir dir;
    std::string error;
    auto q = OpenQueue(dir.path() + "/q", 64 << 10, error);
    ASSERT_TRUE(q) << error;
    const int total = 5000;  // about 300 KiB of records
    AppendRange(*q, 1, total);
    const QueueCounts counts = q->Counts();
    EXPECT_GT(counts.dropped, 0u);
    EXPECT_EQ(counts.queued + counts.dropped, static_cast<uint64_t>(total));
    EXPECT_LE(counts.bytes, (64u << 10) + 100);
    QueuePosition at = q->Head();
    // What is left is the newest, whole and in order.
    EXPECT_EQ(ReadAll(*q, at), Range(static_cast<int>(counts.dropped) + 1, total));

    // The count survives a restart.
    q.reset();
    q = OpenQueue(dir.path() + "/q", 64 << 10, error);
    EXPECT_EQ(q->Counts().dropped, counts.dropped);
    EXPECT_EQ(q->Counts().queued, counts.queued);
}

// The batch read here is dropped by 4900 later appends, so committing its end must leave queued
// alone. at, now behind the head, then reads on to record 5000, yielding exactly the queued count.
TEST(DiskQueue, AReaderOverTakenByTheLimitGoesOnAtTheNewHead) {
    TempDir dir;
    std::string error;
    auto q = OpenQueue(dir.path() + "/q", 64 << 10, error);
    AppendRange(*q, 1, 100);
    QueuePosition at = q->Head();
    QueueBatch batch;
    ASSERT_GT(q->Read(at, 200, batch).value_or(0), 0u);  // in flight
    AppendRange(*q, 101, 5000);
    // The in-flight records were dropped; committing them changes nothing.
    const auto before = q->Counts();
    q->Commit(batch.ends.back(), batch.size());
    EXPECT_EQ(q->Counts().queued, before.queued);
    const auto rest = ReadAll(*q, at);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back(), 5000);
    EXPECT_EQ(rest.size(), before.queued);
}

// The two commits leave two 48-byte slots in the 96-byte head file. The test treats byte 8 of each
// slot as the order between them and flips a bit at offset 20 of the newer one. The reopen must
// resume between 11, the older commit, and 16, the newer, and still reach 20.
TEST(DiskQueue, ADamagedHeadSlotFallsBackToTheOtherOne) {
    TempDir dir;
    const std::string folder = dir.path() + "/q";
    std::string error;
    {
        auto q = OpenQueue(folder, 1 << 20, error);
        AppendRange(*q, 1, 20);
        QueuePosition at = q->Head();
        QueueBatch batch;
        ReadAll(*q, at, &batch);
        q->Commit(batch.ends[9], 10);
        q->Commit(batch.ends[14], 5);
    }
    // Spoil the newer slot: the older one still says where to go on, so at
    // worst some are sent again, none is lost.
    std::string head = corvane::testing::ReadFile(folder + "/head");
    ASSERT_EQ(head.size(), 96u);
    const size_t newer = head[8] > head[48 + 8] ? 0 : 48;
    head[newer + 20] ^= 1;
    std::ofstream(folder + "/head", std::ios::binary | std::ios::trunc) << head;
    auto q = OpenQueue(folder, 1 << 20, error);
    ASSERT_TRUE(q) << error;
    QueuePosition at = q->Head();
    const auto read = ReadAll(*q, at);
    ASSERT_FALSE(read.empty());
    EXPECT_LE(read.front(), 16);
    EXPECT_GE(read.front(), 11);
    EXPECT_EQ(read.back(), 20);
}

TEST(DiskQueue, OneWriterAndOneReaderAtOnceSeeEveryRecordOnceInOrder) {
    TempDir dir;
    std::string error;
    auto q = OpenQueue(dir.path() + "/q", 64 << 20, error);
    ASSERT_TRUE(q) << error;
    const int total = 50000;
    std::thread writer([&] {
        std::string chunk;
        int count = 0;
        for (int i = 1; i <= total; ++i) {
            chunk += Record(i, 20 + i % 300);
            if (++count == 37 || i == total) {
                (void)q->Append(chunk, count);
                chunk.clear();
                count = 0;
            }
        }
    });
    int expected = 1;
    QueuePosition at = q->Head();
    QueueBatch batch;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (expected <= total && std::chrono::steady_clock::now() < end) {
        batch.clear();
        const Result<size_t> read = q->Read(at, 8192, batch);
        // A read error is kept for the final check instead of stopping the loop.
        if (!read) error = read.error();
        const size_t n = read.value_or(0);
        if (n == 0) {
            q->WaitFor(at, std::chrono::milliseconds(100));
            continue;
        }
        for (size_t i = 0; i < n; ++i) {
            QueuedEvent e;
            ASSERT_TRUE(DecodeQueueRecord(batch.Payload(i), e));
            ASSERT_EQ(std::stoi(std::string(e.message.substr(8))), expected);
            ++expected;
        }
        q->Commit(batch.ends.back(), n);
    }
    writer.join();
    EXPECT_EQ(expected, total + 1);
    EXPECT_EQ(q->Counts().queued, 0u);
    EXPECT_EQ(error, "");
}

// A queue folder that is a symlink to a directory is refused at Open, with an error naming the
// queue folder.
TEST(DiskQueue, RefusesAFolderThatIsALink) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() + "/elsewhere");
    std::filesystem::create_directory_symlink(dir.path() + "/elsewhere", dir.path() + "/q");
    std::string error;
    EXPECT_FALSE(OpenQueue(dir.path() + "/q", 1 << 20, error));
    EXPECT_NE(error.find("cannot open the queue folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace corvane::forward
