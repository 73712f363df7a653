#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace corvane::forward {

// A place in the queue: a segment file and a byte offset in it.
struct QueuePosition {
    uint64_t segment = 0;
    uint64_t offset = 0;
    auto operator<=>(const QueuePosition&) const = default;
};

// Records read for sending: payloads in one buffer, and after each record
// the position that commits it.
struct QueueBatch {
    std::string bytes;
    std::vector<std::pair<size_t, size_t>> payloads;  // offset, size in `bytes`
    std::vector<QueuePosition> ends;
    size_t size() const { return payloads.size(); }
    std::string_view Payload(size_t i) const {
        return std::string_view(bytes).substr(payloads[i].first, payloads[i].second);
    }
    void clear() {
        bytes.clear();
        payloads.clear();
        ends.clear();
    }
};

struct QueueCounts {
    uint64_t queued = 0;   // records not yet taken by the target
    uint64_t bytes = 0;    // size of the segment files
    uint64_t dropped = 0;  // records given up at the limit, since the queue was made
};

// The on-disk queue of one forward target: segment files of framed records
// (queue_record.h) and a head file that says where the first record not yet
// taken begins. Records are written before they are sent and removed only
// after the target took them, so a restart or a crash sends nothing twice
// that was committed and loses nothing that was written; only a record torn
// by a crash is cut off. Past the limit whole old segments are dropped and
// counted. Memory stays bounded: nothing is held but the segment list.
//
// One producer thread appends; one consumer thread reads and commits.
class DiskQueue {
public:
    // Opens or creates the queue in `folder` (a new folder gets mode 0770)
    // and recovers it. `notes` gets what recovery had to cut or skip.
    static Result<std::unique_ptr<DiskQueue>> Open(const std::string& folder, uint64_t limitBytes,
                                                   std::vector<std::string>* notes = nullptr);
    ~DiskQueue();
    DiskQueue(const DiskQueue&) = delete;
    DiskQueue& operator=(const DiskQueue&) = delete;

    // Producer: appends `count` framed records. When the queue would pass its
    // limit, the oldest segments are dropped first. A failed write leaves no
    // part of the records behind.
    Result<void> Append(std::string_view records, uint64_t count);
    // Producer: flushes the written records to the disk.
    void Sync();
    void SetLimit(uint64_t limitBytes);

    // Consumer: where the records not yet taken begin.
    QueuePosition Head() const;
    // Consumer: reads whole records from `from` on, up to about `maxBytes`
    // (always at least one when there is one), appending to `batch`; `from`
    // moves past them. A `from` whose records were dropped meanwhile starts
    // again at the head. Gives the number of records read, 0 when nothing is
    // waiting; a failure reads nothing.
    Result<size_t> Read(QueuePosition& from, size_t maxBytes, QueueBatch& batch);
    // Consumer: the target took every record before `upTo` (`count` of them).
    void Commit(QueuePosition upTo, uint64_t count);
    // Consumer: waits until a record lies at or after `from`, `Wake` is
    // called, or the timeout passes.
    void WaitFor(QueuePosition from, std::chrono::milliseconds timeout);
    void Wake();

    QueueCounts Counts() const;
    const std::string& folder() const { return folder_; }

private:
    struct Segment {
        uint64_t seq = 0;
        uint64_t bytes = 0;
        uint64_t records = 0;
    };
    struct HeadMark {
        QueuePosition at;
        uint64_t index = 0;  // records before `at` in its segment
    };

    DiskQueue() = default;
    Result<void> Recover(std::vector<std::string>* notes);
    Result<void> OpenNewSegment(uint64_t seq);
    void DropOldestLocked();
    void WriteHeadLocked();
    void RemoveSegmentFile(uint64_t seq);
    bool HasRecordLocked(QueuePosition from) const;
    uint64_t TotalBytesLocked() const;

    std::string folder_;
    int dirFd_ = -1;
    int headFd_ = -1;
    int tailFd_ = -1;  // producer's
    int readFd_ = -1;  // consumer's
    uint64_t readSeq_ = 0;
    uint64_t segmentBytes_ = 0;
    uint64_t headGeneration_ = 0;
    bool wake_ = false;
    bool unsynced_ = false;  // producer's: appended since the last Sync

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Segment> segments_;  // oldest first; the last is the tail
    HeadMark head_;
    uint64_t limitBytes_ = 0;
    uint64_t queued_ = 0;
    uint64_t dropped_ = 0;
};

// The file name of a segment in the queue folder.
std::string SegmentFileName(uint64_t seq);

}  // namespace corvane::forward
