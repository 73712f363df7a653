/*
 * Keeps length-prefixed records in one append-only byte stream whose head lies in an unnamed file
 * and whose tail lies in an in-memory buffer. Add appends to the buffer and writes it to the file
 * once it reaches a megabyte; Read finds a record by the offset Add returned, on whichever side
 * holds it; ForEach replays all records in order. Clear rewinds the stream to offset zero and
 * reuses the same file.
 */
#include "engine/record_spill.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace corvane {

namespace {
constexpr size_t kMemoryLimit = 1 << 20;

// Lengths use host byte order, as only GetLength reads them back.
void PutLength(std::string& out, uint32_t n) {
    char bytes[4];
    std::memcpy(bytes, &n, 4);
    out.append(bytes, 4);
}

uint32_t GetLength(const char* bytes) {
    uint32_t n;
    std::memcpy(&n, bytes, 4);
    return n;
}
}  // namespace

RecordSpill::~RecordSpill() {
    if (fd_ >= 0) ::close(fd_);
}

void RecordSpill::Clear() {
    buffer_.clear();
    // Offsets restart at 0, so the file's old bytes get overwritten and nothing beyond written_ is
    // ever read.
    written_ = 0;
    count_ = 0;
    failed_ = false;
}

bool RecordSpill::WriteBuffer() {
    if (fd_ < 0) {
        fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            // Without unnamed files: a named one, gone from the folder at once.
            std::string name = folder_ + "/.spill.XXXXXX";
            fd_ = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd_ >= 0) ::unlink(name.c_str());
        }
        if (fd_ < 0) return false;
    }
    size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::pwrite(fd_, buffer_.data() + done, buffer_.size() - done,
                                   static_cast<off_t>(written_ + done));
        // A short write goes on from the next offset; a failed or zero-byte write gives up and
        // leaves buffer_ as it was.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    // The whole buffer goes out at once, so no record ever straddles the file and the buffer,
    // which ReadAt relies on.
    written_ += buffer_.size();
    buffer_.clear();
    return true;
}

uint64_t RecordSpill::Add(std::string_view record) {
    // Example: adding "abc" to an empty spill puts 4 length bytes plus 3 in the buffer, so this
    // returns 0 and the next Add returns 7.
    const uint64_t at = written_ + buffer_.size();
    PutLength(buffer_, static_cast<uint32_t>(record.size()));
    buffer_.append(record);
    ++count_;
    // After one failed write no more writes are tried, and Read and ForEach report the loss.
    if (buffer_.size() >= kMemoryLimit && !failed_ && !WriteBuffer()) failed_ = true;
    return at;
}

bool RecordSpill::ReadAt(uint64_t at, char* out, size_t n) {
    if (at >= written_) {
        if (at - written_ + n > buffer_.size()) return false;
        std::memcpy(out, buffer_.data() + (at - written_), n);
        return true;
    }
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(at + done));
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

bool RecordSpill::Read(uint64_t at, std::string& record) {
    if (failed_) return false;
    char length[4];
    if (!ReadAt(at, length, 4)) return false;
    record.resize(GetLength(length));
    return ReadAt(at + 4, record.data(), record.size());
}

bool RecordSpill::ForEach(const std::function<void(std::string_view record)>& fn) {
    if (failed_) return false;
    // Pending buffer bytes are written first, so every record can then be read from the file
    // alone.
    if (written_ > 0 && !buffer_.empty() && !WriteBuffer()) return false;
    if (written_ == 0) {
        for (size_t at = 0; at + 4 <= buffer_.size();) {
            const uint32_t n = GetLength(buffer_.data() + at);
            fn(std::string_view(buffer_).substr(at + 4, n));
            at += 4 + n;
        }
        return true;
    }
    // In chunks: a record cut at a chunk's end waits for the next one.
    std::string chunk;
    size_t pos = 0;
    // Runs while file bytes remain unread or complete records remain in the chunk; a partial
    // record at the chunk's end survives because only the consumed prefix is erased before up to a
    // megabyte more is appended.
    for (uint64_t at = 0; at < written_ || pos < chunk.size();) {
        if (pos + 4 <= chunk.size()) {
            const uint32_t n = GetLength(chunk.data() + pos);
            if (pos + 4 + n <= chunk.size()) {
                fn(std::string_view(chunk).substr(pos + 4, n));
                pos += 4 + n;
                continue;
            }
        }
        if (at >= written_) return false;  // a record cut short
        chunk.erase(0, pos);
        pos = 0;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kMemoryLimit, written_ - at));
        const size_t have = chunk.size();
        chunk.resize(have + want);
        if (!ReadAt(at, chunk.data() + have, want)) return false;
        at += want;
    }
    return true;
}

}  // namespace corvane
