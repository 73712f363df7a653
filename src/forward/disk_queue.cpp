/*
 * Keeps records across restarts in a folder of numbered segment files and a head file naming the
 * first record not yet taken. Append writes to the newest segment, starting another when the
 * segment size or the byte limit would be passed, and drops oldest segments whole while the total
 * exceeds the limit. Read copies whole records from a position into a batch, Commit moves the head
 * past them and deletes finished segments, and WaitFor sleeps until records exist or Wake is
 * called. Open runs Recover, which scans the segments, cuts torn ends and rebuilds the counts;
 * mutex_ guards segments_, head_ and the counters.
 */
#include "forward/disk_queue.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "forward/queue_record.h"

namespace corvane::forward {

namespace {

constexpr const char* kHeadFile = "head";
// Each head slot is 48 bytes: the four-byte marker, a CRC-32C of bytes 8 to 47, then generation,
// head segment, head offset and dropped count as 64-bit values, with the last 8 bytes zero.
constexpr size_t kHeadSlot = 48;
constexpr char kHeadMagic[4] = {'C', 'V', 'Q', 'H'};
// Recovery reads a segment in steps of 1 MiB.
constexpr size_t kScanChunk = 1 << 20;

std::string Errno(const std::string& what, int err) {
    return what + ": " + std::strerror(err);
}

// Little-endian: byte 0 holds the lowest 8 bits.
void PutU64(unsigned char* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t GetU64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

// Reads until size bytes or end of file, retrying on EINTR; got tells how many arrived, so a short
// file is not an error, only a failed read is.
bool ReadFull(int fd, char* out, size_t size, uint64_t offset, size_t& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return true;
}

// Accepts only names SegmentFileName makes: exactly 20 decimal digits then ".seg", e.g.
// "00000000000000000042.seg" gives 42.
bool ParseSegmentName(const char* name, uint64_t& seq) {
    const size_t len = std::strlen(name);
    if (len != 24 || std::strcmp(name + 20, ".seg") != 0) return false;
    seq = 0;
    for (size_t i = 0; i < 20; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        seq = seq * 10 + static_cast<uint64_t>(name[i] - '0');
    }
    return true;
}

// What a scan of one segment file found.
struct SegmentScan {
    uint64_t records = 0;
    uint64_t validBytes = 0;    // whole, intact records from the start
    uint64_t headIndex = 0;     // records that end at or before `headOffset`
    uint64_t headBoundary = 0;  // the last record boundary at or before `headOffset`
};

// Counts the intact records from the start of a segment: each pass appends up to kScanChunk bytes
// after the unparsed rest of the previous one. It stops at the end of the file, at a short read,
// or at a record whose declared length is too large or which is whole in the buffer yet does not
// parse. Example with headOffset 300 and records ending at 120, 250 and 400: headIndex is 2 and
// headBoundary 250.
bool ScanSegment(int fd, uint64_t size, uint64_t headOffset, SegmentScan& scan) {
    std::string buffer;
    uint64_t base = 0;  // file offset of buffer[0]
    for (;;) {
        const size_t keep = buffer.size();
        // Everything up to size is in the buffer already.
        if (base + keep >= size) break;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kScanChunk, size - base - keep));
        buffer.resize(keep + want);
        size_t got = 0;
        if (!ReadFull(fd, buffer.data() + keep, want, base + keep, got)) return false;
        buffer.resize(keep + got);
        if (got == 0) break;
        size_t pos = 0;
        std::string_view payload;
        for (;;) {
            const size_t n = NextQueueRecord(std::string_view(buffer).substr(pos), payload);
            if (n == 0) break;
            pos += n;
            ++scan.records;
            scan.validBytes = base + pos;
            if (scan.validBytes <= headOffset) {
                scan.headIndex = scan.records;
                scan.headBoundary = scan.validBytes;
            }
        }
        // A record that is not complete in the buffer: read more, unless it
        // can never complete (damaged header or end of file).
        const std::string_view rest = std::string_view(buffer).substr(pos);
        if (rest.size() >= kRecordHeader) {
            uint32_t declared = 0;
            std::memcpy(&declared, rest.data(), 4);
            if (declared > kMaxRecordPayload || rest.size() >= kRecordHeader + declared) break;
        }
        // The parsed records leave the buffer; the partial one moves to its front and base follows
        // it.
        buffer.erase(0, pos);
        base += pos;
    }
    return true;
}

}  // namespace

// Zero-padded to 20 digits so names sort in sequence order, e.g. 7 gives
// "00000000000000000007.seg".
std::string SegmentFileName(uint64_t seq) {
    char name[32];
    std::snprintf(name, sizeof name, "%020" PRIu64 ".seg", seq);
    return name;
}

// The folder is created 0770 if missing and must belong to the effective user, and the head file
// must be a regular file of that user; O_NOFOLLOW refuses a symbolic link as the last part of
// either path. notes, when given, collects what recovery skipped or cut.
Result<std::unique_ptr<DiskQueue>> DiskQueue::Open(const std::string& folder, uint64_t limitBytes,
                                                   std::vector<std::string>* notes) {
    std::unique_ptr<DiskQueue> q(new DiskQueue());
    q->folder_ = folder;
    q->SetLimit(limitBytes);
    if (::mkdir(folder.c_str(), 0770) != 0 && errno != EEXIST) {
        return Fail(Errno("cannot create the queue folder " + folder, errno));
    }
    q->dirFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (q->dirFd_ < 0 || ::fstat(q->dirFd_, &st) != 0) {
        return Fail(Errno("cannot open the queue folder " + folder, errno));
    }
    if (st.st_uid != ::geteuid()) {
        return Fail("the queue folder " + folder + " belongs to another user");
    }
    q->headFd_ = ::openat(q->dirFd_, kHeadFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660);
    if (q->headFd_ < 0 || ::fstat(q->headFd_, &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid()) {
        return Fail("cannot open the queue head file in " + folder +
                    (q->headFd_ < 0 ? std::string(": ") + std::strerror(errno)
                                    : std::string(": not a regular file of ours")));
    }
    Result<void> recovered = q->Recover(notes);
    if (!recovered) return Fail(recovered.error());
    return q;
}

// Flushes unsynced appends before closing the descriptors.
DiskQueue::~DiskQueue() {
    Sync();
    for (int fd : {tailFd_, readFd_, headFd_, dirFd_}) {
        if (fd >= 0) ::close(fd);
    }
}

// Rebuilds the queue in this order: pick the newest head slot, list and sort the segment files,
// delete those before the head, scan the rest, then open a fresh segment for appends and write the
// head anew.
Result<void> DiskQueue::Recover(std::vector<std::string>* notes) {
    // The newest intact head slot says where the records not yet taken begin.
    unsigned char slots[2 * kHeadSlot] = {};
    size_t got = 0;
    // A head file shorter than two slots leaves the rest zero, which fails the marker test, so a
    // new head file yields no head.
    ReadFull(headFd_, reinterpret_cast<char*>(slots), sizeof slots, 0, got);
    bool haveHead = false;
    QueuePosition headAt;
    for (int i = 0; i < 2; ++i) {
        const unsigned char* s = slots + i * kHeadSlot;
        if (std::memcmp(s, kHeadMagic, 4) != 0) continue;
        uint32_t crc = 0;
        std::memcpy(&crc, s + 4, 4);
        if (Crc32c(std::string_view(reinterpret_cast<const char*>(s + 8), kHeadSlot - 8)) != crc) {
            continue;
        }
        const uint64_t gen = GetU64(s + 8);
        // Of two intact slots the one with the higher generation wins.
        if (haveHead && gen <= headGeneration_) continue;
        haveHead = true;
        headGeneration_ = gen;
        headAt = {GetU64(s + 16), GetU64(s + 24)};
        dropped_ = GetU64(s + 32);
    }

    std::vector<uint64_t> seqs;
    // fdopendir takes over the descriptor it gets, so a duplicate is passed and dirFd_ stays open
    // after closedir.
    DIR* dir = ::fdopendir(::dup(dirFd_));
    if (dir == nullptr) {
        return Fail(Errno("cannot list the queue folder " + folder_, errno));
    }
    while (dirent* e = ::readdir(dir)) {
        uint64_t seq = 0;
        if (ParseSegmentName(e->d_name, seq)) seqs.push_back(seq);
    }
    ::closedir(dir);
    std::sort(seqs.begin(), seqs.end());

    // Segments before the head were taken already; a crash between the head
    // write and their removal leaves them.
    if (haveHead) {
        while (!seqs.empty() && seqs.front() < headAt.segment) {
            RemoveSegmentFile(seqs.front());
            seqs.erase(seqs.begin());
        }
        // A head in a segment that no longer exists is forgotten.
        if (seqs.empty() || seqs.front() != headAt.segment) headAt = {0, 0};
    }
    // Without a usable head, reading starts at the oldest segment, offset 0.
    if (!seqs.empty() && (!haveHead || headAt.segment == 0)) headAt = {seqs.front(), 0};

    for (uint64_t seq : seqs) {
        const std::string name = SegmentFileName(seq);
        const int fd = ::openat(dirFd_, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        // Files that are not regular or belong to another user stay on disk and out of the queue.
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            if (fd >= 0) ::close(fd);
            if (notes)
                notes->push_back("queue file " + folder_ + "/" + name +
                                 " skipped: not a "
                                 "regular file of ours");
            continue;
        }
        SegmentScan scan;
        // Only the head segment has records already taken, so only its scan gets the stored
        // offset.
        const uint64_t headOffset = seq == headAt.segment ? headAt.offset : 0;
        if (!ScanSegment(fd, static_cast<uint64_t>(st.st_size), headOffset, scan)) {
            const Failure unreadable =
                Fail(Errno("cannot read queue file " + folder_ + "/" + name, errno));
            ::close(fd);
            return unreadable;
        }
        if (scan.validBytes < static_cast<uint64_t>(st.st_size)) {
            // Only the end of a file can be torn by a crash; anything after the
            // first damaged record is cut, so the file reads cleanly again.
            if (::ftruncate(fd, static_cast<off_t>(scan.validBytes)) != 0) {
                const Failure uncut =
                    Fail(Errno("cannot cut queue file " + folder_ + "/" + name, errno));
                ::close(fd);
                return uncut;
            }
            if (notes) {
                notes->push_back("queue file " + folder_ + "/" + name + ": " +
                                 std::to_string(st.st_size - scan.validBytes) +
                                 " bytes of a torn or damaged record cut off");
            }
        }
        ::close(fd);
        Segment segment{seq, scan.validBytes, scan.records};
        if (seq == headAt.segment) {
            // The stored offset moves back to a record boundary if it fell inside a record or past
            // the cut end; head_.index counts the records already taken there.
            headAt.offset = scan.headBoundary;
            head_.index = scan.headIndex;
            // queued_ counts only records not yet taken.
            queued_ += scan.records - scan.headIndex;
        } else {
            queued_ += scan.records;
        }
        segments_.push_back(segment);
    }
    head_.at = headAt;

    // Appends always go to a new segment, so recovered files are only read.
    const uint64_t next = seqs.empty() ? 1 : seqs.back() + 1;
    Result<void> opened = OpenNewSegment(next);
    if (!opened) return opened;
    segments_.push_back({next, 0, 0});
    // When the new segment is the only one, the head starts at it.
    if (segments_.size() == 1) head_ = {{next, 0}, 0};
    std::lock_guard lock(mutex_);
    // Files whose every record was taken go now.
    while (
        segments_.size() > 1 && segments_.front().seq <= head_.at.segment &&
        (segments_.front().seq < head_.at.segment || head_.at.offset >= segments_.front().bytes)) {
        RemoveSegmentFile(segments_.front().seq);
        segments_.pop_front();
        // Once its segment is gone the head moves to the next one's start with nothing taken: a
        // head at offset 100 of a 100-byte segment 5 becomes segment 6, offset 0.
        if (head_.at.segment < segments_.front().seq) head_ = {{segments_.front().seq, 0}, 0};
    }
    // The generation rises by one, so the head goes to the slot the newest one did not use.
    WriteHeadLocked();
    return {};
}

// O_EXCL refuses a file that exists, so a sequence number is never reused for appends. The old
// tail is flushed with fdatasync before it closes and the new file takes its place.
Result<void> DiskQueue::OpenNewSegment(uint64_t seq) {
    const std::string name = SegmentFileName(seq);
    const int fd =
        ::openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
    if (fd < 0) {
        return Fail(Errno("cannot create queue file " + folder_ + "/" + name, errno));
    }
    if (tailFd_ >= 0) {
        ::fdatasync(tailFd_);
        ::close(tailFd_);
    }
    tailFd_ = fd;
    return {};
}

// The limit is at least 64 KiB and a segment a sixteenth of it, kept between 16 KiB and 64 MiB: a
// 100 MiB limit gives 6.25 MiB segments, the 64 KiB floor gives 16 KiB ones.
void DiskQueue::SetLimit(uint64_t limitBytes) {
    std::lock_guard lock(mutex_);
    limitBytes_ = std::max<uint64_t>(limitBytes, 64 << 10);
    segmentBytes_ = std::clamp<uint64_t>(limitBytes_ / 16, 16 << 10, 64 << 20);
}

// Bytes in every segment, taken and untaken alike, since a file is freed only whole.
uint64_t DiskQueue::TotalBytesLocked() const {
    uint64_t total = 0;
    for (const Segment& s : segments_) total += s.bytes;
    return total;
}

// Errors are ignored; a file left behind lies before the head, and Recover deletes such files.
void DiskQueue::RemoveSegmentFile(uint64_t seq) {
    ::unlinkat(dirFd_, SegmentFileName(seq).c_str(), 0);
}

// Drops the oldest segment whole: its records past head_.index count as dropped, e.g. 500 records
// with head_.index 120 add 380 to dropped_. The head is written before the file goes, so a crash
// between them leaves a file Recover deletes as older than the head.
void DiskQueue::DropOldestLocked() {
    const Segment oldest = segments_.front();
    const uint64_t lost = oldest.records - std::min(oldest.records, head_.index);
    dropped_ += lost;
    queued_ -= std::min(queued_, lost);
    segments_.pop_front();
    head_ = {{segments_.front().seq, 0}, 0};
    WriteHeadLocked();
    RemoveSegmentFile(oldest.seq);
}

void DiskQueue::WriteHeadLocked() {
    ++headGeneration_;
    unsigned char slot[kHeadSlot] = {};
    std::memcpy(slot, kHeadMagic, 4);
    PutU64(slot + 8, headGeneration_);
    PutU64(slot + 16, head_.at.segment);
    PutU64(slot + 24, head_.at.offset);
    PutU64(slot + 32, dropped_);
    const uint32_t crc =
        Crc32c(std::string_view(reinterpret_cast<const char*>(slot + 8), kHeadSlot - 8));
    std::memcpy(slot + 4, &crc, 4);
    // Two slots written in turn: a torn write spoils only the newer one.
    const off_t at = static_cast<off_t>((headGeneration_ % 2) * kHeadSlot);
    while (::pwrite(headFd_, slot, sizeof slot, at) < 0 && errno == EINTR) {
    }
}

// records holds count whole encoded records; they are written at the tail's end with pwrite and
// counted only once all bytes are down.
Result<void> DiskQueue::Append(std::string_view records, uint64_t count) {
    if (records.empty()) return {};
    uint64_t tailBytes = 0, tailSeq = 0;
    {
        std::lock_guard lock(mutex_);
        tailBytes = segments_.back().bytes;
        tailSeq = segments_.back().seq;
    }
    bool overLimit = false;
    {
        std::lock_guard lock(mutex_);
        overLimit = TotalBytesLocked() + records.size() > limitBytes_;
    }
    // A new segment starts when the tail would outgrow segmentBytes_ or the total would pass the
    // limit, so the dropping below removes whole older files while the new bytes go to a fresh
    // one. An empty tail is kept, so an oversized append still lands in one segment.
    if (tailBytes > 0 && (tailBytes + records.size() > segmentBytes_ || overLimit)) {
        Result<void> opened = OpenNewSegment(tailSeq + 1);
        if (!opened) return opened;
        std::lock_guard lock(mutex_);
        segments_.push_back({tailSeq + 1, 0, 0});
        tailBytes = 0;
    }
    {
        std::lock_guard lock(mutex_);
        // The tail always stays, so an append larger than the limit is written anyway. Example:
        // limit 64 KiB, segments of 30, 30 and 0 KiB, append 10 KiB: the first is dropped, leaving
        // 40 KiB.
        while (segments_.size() > 1 && TotalBytesLocked() + records.size() > limitBytes_) {
            DropOldestLocked();
        }
    }
    size_t done = 0;
    while (done < records.size()) {
        const ssize_t n = ::pwrite(tailFd_, records.data() + done, records.size() - done,
                                   static_cast<off_t>(tailBytes + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes is reported as ENOSPC.
            const int err = n < 0 ? errno : ENOSPC;
            // No part of a record may stay: the next append would follow it.
            while (::ftruncate(tailFd_, static_cast<off_t>(tailBytes)) != 0 && errno == EINTR) {
            }
            return Fail(Errno("cannot write to the queue in " + folder_, err));
        }
        done += static_cast<size_t>(n);
    }
    {
        std::lock_guard lock(mutex_);
        segments_.back().bytes += records.size();
        segments_.back().records += count;
        queued_ += count;
    }
    // Durability waits for Sync; waiters in WaitFor wake now.
    unsynced_ = true;
    changed_.notify_all();
    return {};
}

// Flushes only after an append since the last flush.
void DiskQueue::Sync() {
    if (!unsynced_) return;
    unsynced_ = false;
    if (tailFd_ >= 0) ::fdatasync(tailFd_);
    if (headFd_ >= 0) ::fdatasync(headFd_);
}

QueuePosition DiskQueue::Head() const {
    std::lock_guard lock(mutex_);
    return head_.at;
}

// True if a record exists at or after from, counting from the head when from lies before it.
bool DiskQueue::HasRecordLocked(QueuePosition from) const {
    if (from < head_.at) from = head_.at;
    for (const Segment& s : segments_) {
        if (s.seq > from.segment && s.bytes > 0) return true;
        if (s.seq == from.segment && s.bytes > from.offset) return true;
    }
    return false;
}

// Appends whole records from from onward to batch: their bytes to batch.bytes, each payload as an
// offset and length into those bytes, and each record's end position to batch.ends, so a caller
// can commit up to any of them. Returns how many were added and moves from past them, or 0 when
// nothing is there. A segment's end, or its file vanishing after a drop, moves on to the next
// segment and tries again, up to 64 times.
Result<size_t> DiskQueue::Read(QueuePosition& from, size_t maxBytes, QueueBatch& batch) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        uint64_t seq = 0, available = 0;
        {
            std::lock_guard lock(mutex_);
            if (from < head_.at) from = head_.at;
            auto it = std::find_if(segments_.begin(), segments_.end(),
                                   [&](const Segment& s) { return s.seq >= from.segment; });
            if (it == segments_.end()) return 0;
            if (it->seq != from.segment) from = {it->seq, 0};
            if (from.offset >= it->bytes) {
                if (std::next(it) == segments_.end()) return 0;
                from = {std::next(it)->seq, 0};
                continue;
            }
            seq = it->seq;
            available = it->bytes - from.offset;
        }
        // One read descriptor stays open for the segment last read.
        if (readFd_ < 0 || readSeq_ != seq) {
            if (readFd_ >= 0) ::close(readFd_);
            readFd_ =
                ::openat(dirFd_, SegmentFileName(seq).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            readSeq_ = seq;
            if (readFd_ < 0) {
                if (errno == ENOENT) continue;  // dropped at the limit meanwhile
                return Fail(Errno("cannot open queue file in " + folder_, errno));
            }
        }
        // At least a header is read, so a tiny maxBytes still reveals the first record's length.
        size_t want = static_cast<size_t>(
            std::min<uint64_t>(available, std::max<size_t>(maxBytes, kRecordHeader)));
        for (int grow = 0; grow < 2; ++grow) {
            const size_t start = batch.bytes.size();
            batch.bytes.resize(start + want);
            size_t got = 0;
            if (!ReadFull(readFd_, batch.bytes.data() + start, want, from.offset, got)) {
                batch.bytes.resize(start);
                return Fail(Errno("cannot read the queue in " + folder_, errno));
            }
            const std::string_view view(batch.bytes.data() + start, got);
            size_t pos = 0, count = 0;
            std::string_view payload;
            while (const size_t n = NextQueueRecord(view.substr(pos), payload)) {
                batch.payloads.emplace_back(
                    start + static_cast<size_t>(payload.data() - view.data()), payload.size());
                pos += n;
                ++count;
                batch.ends.push_back({seq, from.offset + pos});
            }
            // Bytes of a trailing partial record are given back, so batch.bytes ends at a record
            // boundary.
            batch.bytes.resize(start + pos);
            if (count > 0) {
                from.offset += pos;
                return count;
            }
            // The first record is longer than the window: read it whole.
            uint32_t declared = 0;
            if (got >= kRecordHeader) std::memcpy(&declared, view.data(), 4);
            // Example: maxBytes 4096 and a first record with a 10000-byte payload: the 4096 bytes
            // hold no whole record, so want grows to header plus 10000 and the second pass reads
            // it. Only one growth is tried.
            if (got >= kRecordHeader && declared <= kMaxRecordPayload &&
                kRecordHeader + declared <= available && kRecordHeader + declared > want) {
                want = kRecordHeader + declared;
                continue;
            }
            break;
        }
        // Damaged data inside what was written: nothing after it in this
        // segment can be trusted, so the reader goes on with the next one.
        const std::string damaged =
            "damaged record in queue file " + folder_ + "/" + SegmentFileName(seq) + " at offset " +
            std::to_string(from.offset) + "; the rest of that file is skipped";
        std::lock_guard lock(mutex_);
        // from jumps to the end of the damaged segment, so the error is returned once and the next
        // Read goes on in the following segment.
        for (const Segment& s : segments_) {
            if (s.seq == seq) from.offset = s.bytes;
        }
        return Fail(damaged);
    }
    return 0;
}

// Marks records as taken up to upTo, count being how many. Segments upTo has passed entirely are
// removed, keeping at least one. Example: head at segment 7 index 4, segment 7 holding 10 records,
// Commit of 9 up to offset 120 of segment 8: 6 of them finish segment 7, so the head is segment 8,
// offset 120, index 3. Files are deleted after the head is written and the lock released.
void DiskQueue::Commit(QueuePosition upTo, uint64_t count) {
    std::vector<uint64_t> finished;
    {
        std::lock_guard lock(mutex_);
        if (upTo <= head_.at) return;  // dropped at the limit meanwhile
        queued_ -= std::min(queued_, count);
        uint64_t remaining = count;
        bool sameSegment = true;
        while (segments_.size() > 1 &&
               (segments_.front().seq < upTo.segment || (segments_.front().seq == upTo.segment &&
                                                         upTo.offset >= segments_.front().bytes))) {
            const Segment& f = segments_.front();
            const uint64_t left =
                f.records - std::min(f.records, f.seq == head_.at.segment ? head_.index : 0);
            remaining -= std::min(remaining, left);
            finished.push_back(f.seq);
            segments_.pop_front();
            sameSegment = false;
        }
        if (sameSegment) {
            head_.index += count;
            head_.at = upTo;
        } else if (segments_.front().seq == upTo.segment) {
            head_.index = remaining;
            head_.at = upTo;
        } else {
            // Otherwise the head goes to the start of the oldest remaining segment with nothing
            // taken.
            head_ = {{segments_.front().seq, 0}, 0};
        }
        WriteHeadLocked();
    }
    for (uint64_t seq : finished) RemoveSegmentFile(seq);
}

// Returns once a record after from exists, Wake was called, or the timeout passed; the predicate
// filters spurious wakes. wake_ is cleared on return, so a Wake counts once.
void DiskQueue::WaitFor(QueuePosition from, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return wake_ || HasRecordLocked(from); });
    wake_ = false;
}

void DiskQueue::Wake() {
    {
        std::lock_guard lock(mutex_);
        wake_ = true;
    }
    changed_.notify_all();
}

// Records not yet taken, bytes in all segment files, and records dropped at the limit.
QueueCounts DiskQueue::Counts() const {
    std::lock_guard lock(mutex_);
    return {queued_, TotalBytesLocked(), dropped_};
}

}  // namespace corvane::forward
