/*
 * Splits one connection's byte stream into syslog frames with a state machine that can stop at any
 * byte and resume on the next Feed. Start looks at a frame's first byte, Count reads an octet
 * count, Body takes that many bytes, and Line runs to LF or NUL. Skip and SkipLine drop the excess
 * of a cut frame. A frame wholly inside the given bytes is passed as a view without copying; only
 * an unfinished one is copied into held_.
 */
#include "engine/stream_framing.h"

#include <algorithm>
#include <cstring>

namespace corvane {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The first LF or NUL, or npos.
size_t FindEnd(std::string_view in) {
    // NUL is looked for only before the first LF: "ab\0c\n" ends at 2, "abc\n" at 3, and "abc" has
    // no end yet.
    const void* lf = std::memchr(in.data(), '\n', in.size());
    const size_t limit =
        lf ? static_cast<size_t>(static_cast<const char*>(lf) - in.data()) : in.size();
    const void* nul = std::memchr(in.data(), '\0', limit);
    if (nul) return static_cast<size_t>(static_cast<const char*>(nul) - in.data());
    return lf ? limit : std::string_view::npos;
}

// A frame keeps no line end of its own.
std::string_view TrimEnd(std::string_view frame) {
    // All trailing CR and LF are removed, so a counted frame "msg\r\n" becomes "msg".
    while (!frame.empty() && (frame.back() == '\n' || frame.back() == '\r')) {
        frame.remove_suffix(1);
    }
    return frame;
}

// Buffers above this are given back once their frame is done.
constexpr size_t kKeptCapacity = 4096;

}  // namespace

bool StreamFramer::Feed(std::string_view in, FrameSink& sink) {
    if (!error_.empty()) return false;
    // Start and Count may use no bytes when they only switch state; the loop then hands the same
    // bytes to the new state.
    while (!in.empty()) {
        size_t used = 0;
        switch (state_) {
            case State::Start:
                used = Start(in);
                break;
            case State::Count:
                used = Count(in);
                if (!error_.empty()) return false;
                break;
            case State::Body:
                used = Body(in, sink);
                break;
            case State::Line:
                used = Line(in, sink);
                break;
            case State::Skip: {
                used = static_cast<size_t>(std::min<uint64_t>(remaining_, in.size()));
                remaining_ -= used;
                if (remaining_ == 0) state_ = State::Start;
                break;
            }
            case State::SkipLine:
                used = SkipLine(in);
                break;
        }
        in.remove_prefix(used);
    }
    return true;
}

size_t StreamFramer::Start(std::string_view in) {
    const char c = in.front();
    if (c == '\n' || c == '\r' || c == '\0') return 1;
    if (c >= '1' && c <= '9') {
        state_ = State::Count;
        count_ = 0;
    } else {
        state_ = State::Line;
    }
    return 0;
}

size_t StreamFramer::Count(std::string_view in) {
    size_t i = 0;
    for (; i < in.size() && IsDigit(in[i]); ++i) {
        // Ten digits are allowed and an eleventh is an error at once; after any count error,
        // error_ stays set and every later Feed returns false.
        if (held_.size() >= 10) {
            error_ = "octet count " + held_ + in[i] + "... is no frame length";
            return i;
        }
        held_.push_back(in[i]);
        count_ = count_ * 10 + static_cast<uint64_t>(in[i] - '0');
    }
    if (i == in.size()) return i;  // the count goes on in the next bytes
    // The digits stay in held_ and become the start of a line frame: "12ab\n" yields "12ab".
    if (in[i] != ' ') {
        // Digits that are no count begin a frame that ends at LF.
        state_ = State::Line;
        return i;
    }
    if (count_ > kMaxCount) {
        error_ = "octet count " + held_ + " is no frame length";
        return i;
    }
    held_.clear();
    // Example with maxFrame 100 and count 150: 100 bytes make the frame and the 50 after it are
    // skipped.
    remaining_ = std::min<uint64_t>(count_, maxFrame_);
    skipAfter_ = count_ - remaining_;
    state_ = State::Body;
    return i + 1;
}

size_t StreamFramer::Body(std::string_view in, FrameSink& sink) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(remaining_, in.size()));
    remaining_ -= take;
    if (remaining_ > 0) {
        Hold(in.substr(0, take));
        return take;
    }
    // held_ was cleared when the count ended, so an empty held_ means the whole body is in these
    // bytes.
    if (held_.empty()) {
        Emit(TrimEnd(in.substr(0, take)), sink);  // whole in the bytes given: no copy
    } else {
        Hold(in.substr(0, take));
        Emit(TrimEnd(held_), sink);
        Release();
    }
    if (skipAfter_ > 0) {
        ++cut_;
        remaining_ = skipAfter_;
        skipAfter_ = 0;
        state_ = State::Skip;
    } else {
        state_ = State::Start;
    }
    return take;
}

size_t StreamFramer::Line(std::string_view in, FrameSink& sink) {
    const size_t room = maxFrame_ - held_.size();
    // One byte beyond the room is searched so a terminator right at the limit still ends the
    // frame: with maxFrame 5, "hello\n" gives "hello", while "hellox" gives a cut "hello" and
    // skips to the next LF.
    const size_t end = FindEnd(in.substr(0, std::min(in.size(), room + 1)));
    if (end == std::string_view::npos) {
        if (in.size() <= room) {
            Hold(in);
            return in.size();
        }
        // The limit is reached before the frame ends: its first part is the frame.
        Hold(in.substr(0, room));
        Emit(TrimEnd(held_), sink);
        Release();
        ++cut_;
        state_ = State::SkipLine;
        return room;
    }
    if (held_.empty()) {
        Emit(TrimEnd(in.substr(0, end)), sink);
    } else {
        Hold(in.substr(0, end));
        Emit(TrimEnd(held_), sink);
        Release();
    }
    state_ = State::Start;
    return end + 1;
}

size_t StreamFramer::SkipLine(std::string_view in) {
    const size_t end = FindEnd(in);
    if (end == std::string_view::npos) return in.size();
    state_ = State::Start;
    return end + 1;
}

uint64_t StreamFramer::Finish(FrameSink& sink) {
    uint64_t missing = 0;
    // Only a counted body knows how many bytes are missing; a pending count's digits alone become
    // a message, and the Skip states already emitted their frame.
    if (state_ == State::Body) {
        missing = remaining_;
        Emit(TrimEnd(held_), sink);
    } else if (state_ == State::Line || state_ == State::Count) {
        Emit(TrimEnd(held_), sink);
    }
    Release();
    state_ = State::Start;
    return missing;
}

void StreamFramer::Emit(std::string_view frame, FrameSink& sink) {
    // Frames that are empty after trimming, such as a counted body of only CR LF, never reach the
    // sink.
    if (!frame.empty()) sink.OnFrame(frame);
}

void StreamFramer::Hold(std::string_view bytes) {
    held_.append(bytes);
}

void StreamFramer::Release() {
    held_.clear();
    // Keeps up to 4096 bytes of capacity for the next partial frame; a larger buffer left by a
    // long frame is freed.
    if (held_.capacity() > kKeptCapacity) std::string().swap(held_);
}

}  // namespace corvane
