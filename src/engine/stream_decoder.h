#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// Takes the messages a decoder finds. The view is valid during the call only.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void OnFrame(std::string_view frame) = 0;
};

// What the bytes of one connection become: messages for the intake and, for
// a protocol that answers its sender (RELP), the answers.
class StreamDecoder {
public:
    virtual ~StreamDecoder() = default;

    // Decodes the next bytes of the stream. False when the stream cannot go
    // on; Error() says why and the connection should close.
    virtual bool Feed(std::string_view bytes, FrameSink& sink) = 0;
    // The stream has ended. Returns how many bytes the last, partial frame
    // lacked when it was still delivered (0 when none was).
    virtual uint64_t Finish(FrameSink& sink) = 0;
    virtual const std::string& Error() const = 0;
    // Frames cut at the size limit since the last call.
    virtual size_t TakeCutFrames() = 0;

    // Appends to `out` the answers due now that the intake has settled every
    // message up to number `settled` (IntakeSink::Settled).
    virtual void Answer(uint64_t settled, std::string& out) {
        (void)settled;
        (void)out;
    }
    // Answers wait for messages to be settled.
    virtual bool Owes() const { return false; }
    // The peer closed the session and its last answer is given: the
    // connection closes once the answers are written.
    virtual bool Done() const { return false; }
};

}  // namespace corvane
