#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/stream_decoder.h"

namespace corvane {

// RFC 6587 framing of one syslog connection. Each frame is told apart at its
// start: digits and a blank begin an octet-counted frame ("LEN SP MSG");
// anything else is a frame that ends at LF or NUL (a CR before the LF is
// dropped). Line ends between frames are skipped. A frame longer than the
// limit is cut at the limit and the rest of it skipped. Only a partial frame
// is held between calls, so an idle connection holds no buffer.
class StreamFramer : public StreamDecoder {
public:
    // Octet counts above this are no frame length but garbage.
    static constexpr uint64_t kMaxCount = 0x7FFFFFFF;

    explicit StreamFramer(size_t maxFrame) : maxFrame_(maxFrame) {}

    // Frames the next bytes of the stream. False when the stream cannot be
    // framed any more (an octet count beyond kMaxCount); Error() says why and
    // the connection should close.
    bool Feed(std::string_view bytes, FrameSink& sink) override;

    // The stream has ended: a partial frame is still a message and goes to
    // the sink. Returns how many bytes an octet-counted partial frame lacked
    // (0 for a partial line, or when no frame was open).
    uint64_t Finish(FrameSink& sink) override;

    // Frames cut at the limit since the last call.
    size_t TakeCutFrames() override {
        const size_t n = cut_;
        cut_ = 0;
        return n;
    }
    // A frame has begun and not ended.
    bool MidFrame() const { return state_ != State::Start; }
    // Bytes held for a partial frame, and the memory kept for them.
    size_t Held() const { return held_.size(); }
    size_t HeldCapacity() const { return held_.capacity(); }
    const std::string& Error() const override { return error_; }

private:
    enum class State { Start, Count, Body, Line, Skip, SkipLine };

    // Each returns the number of bytes of `in` it used.
    size_t Start(std::string_view in);
    size_t Count(std::string_view in);
    size_t Body(std::string_view in, FrameSink& sink);
    size_t Line(std::string_view in, FrameSink& sink);
    size_t SkipLine(std::string_view in);
    void Emit(std::string_view frame, FrameSink& sink);
    void Hold(std::string_view bytes);
    void Release();

    size_t maxFrame_;
    State state_ = State::Start;
    std::string held_;        // the partial frame (or the digits of its count)
    uint64_t count_ = 0;      // octet count being read
    uint64_t remaining_ = 0;  // Body: bytes of the frame still to take; Skip: to drop
    uint64_t skipAfter_ = 0;  // Body of a cut frame: bytes to drop after it
    size_t cut_ = 0;
    std::string error_;
};

}  // namespace corvane
