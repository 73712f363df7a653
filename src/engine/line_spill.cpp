/*
 * Lines are kept in a memory buffer, each ended with '\n', until the buffer reaches kMemoryLimit.
 * Then WriteBuffer moves the buffer to an unnamed file in folder_ at offset written_. ForEach
 * replays the lines. When some were written, it first writes the buffer's tail and then reads the
 * whole file back in chunks. Otherwise it walks the buffer alone. One failed write sets failed_,
 * and ForEach then returns false until Clear.
 */
#include "engine/line_spill.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace corvane {

namespace {
// 1 << 20 = 1,048,576 bytes gathered before a write to the file.
constexpr size_t kMemoryLimit = 1 << 20;
// Read size for replay; a line cut by a chunk's end is joined in carry.
constexpr size_t kChunk = 1 << 20;
}  // namespace

LineSpill::~LineSpill() {
    if (fd_ >= 0) ::close(fd_);
}

void LineSpill::Clear() {
    buffer_.clear();
    written_ = 0;
    count_ = 0;
    failed_ = false;
}

bool LineSpill::WriteBuffer() {
    if (fd_ < 0) {
        // O_TMPFILE gives a file with no name, so it vanishes when fd_ closes.
        fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            // Without unnamed files: a named one, gone from the folder at once.
            std::string name = folder_ + "/.spill.XXXXXX";
            fd_ = ::mkostemp(name.data(), O_CLOEXEC);
            if (fd_ >= 0) ::unlink(name.c_str());
        }
        if (fd_ < 0) return false;
    }
    // pwrite at written_ puts each buffer after the previous one; a short write counts as failure.
    if (::pwrite(fd_, buffer_.data(), buffer_.size(), written_) !=
        static_cast<ssize_t>(buffer_.size())) {
        return false;
    }
    written_ += static_cast<long long>(buffer_.size());
    buffer_.clear();
    return true;
}

void LineSpill::Add(std::string_view line) {
    buffer_.append(line);
    buffer_ += '\n';
    ++count_;
    // Once failed_ is set, no further write is tried.
    if (buffer_.size() >= kMemoryLimit && !failed_ && !WriteBuffer()) failed_ = true;
}

bool LineSpill::ForEach(const std::function<void(std::string_view line)>& fn) {
    if (failed_) return false;
    if (written_ > 0) {
        // The tail goes to the file first, so one read path yields every line in order.
        if (!buffer_.empty() && !WriteBuffer()) return false;
        std::string chunk;
        std::string carry;
        for (long long at = 0; at < written_;) {
            chunk.resize(kChunk);
            const ssize_t n = ::pread(fd_, chunk.data(), chunk.size(), at);
            // Zero or less means a read error or a file shorter than written_: lines are lost.
            if (n <= 0) return false;
            at += n;
            chunk.resize(static_cast<size_t>(n));
            std::string_view rest = chunk;
            // Example: a chunk ending "ab" leaves carry "ab"; the next chunk "c\n" yields
            // fn("abc").
            for (size_t lf; (lf = rest.find('\n')) != std::string_view::npos;) {
                if (carry.empty()) {
                    fn(rest.substr(0, lf));
                } else {
                    carry.append(rest.substr(0, lf));
                    fn(carry);
                    carry.clear();
                }
                rest.remove_prefix(lf + 1);
            }
            carry.append(rest);
        }
        return true;
    }
    std::string_view rest = buffer_;
    for (size_t lf; (lf = rest.find('\n')) != std::string_view::npos;) {
        fn(rest.substr(0, lf));
        rest.remove_prefix(lf + 1);
    }
    return true;
}

}  // namespace corvane
