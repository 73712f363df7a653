#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace corvane {

// One RELP frame: TXNR SP COMMAND SP DATALEN [SP DATA] LF.
struct RelpFrame {
    uint32_t txnr = 0;
    std::string_view command;
    std::string_view data;
    bool cut = false;  // the data was longer than the reader keeps
};

// Appends a frame to `out`.
void AppendRelpFrame(std::string& out, uint32_t txnr, std::string_view command,
                     std::string_view data);

// Reads frames from a byte stream that arrives in pieces. A stream that
// breaks the frame syntax is an error: the session cannot go on after it.
class RelpFrameReader {
public:
    static constexpr size_t kMaxData = 128 << 20;

    // Data beyond `keep` bytes is skipped: the frame comes with its first
    // `keep` bytes and `cut` set.
    explicit RelpFrameReader(size_t keep = kMaxData) : keep_(keep) {}

    // Feeds bytes; calls `onFrame` for every complete frame. False, with
    // Error(), when the stream is not RELP.
    bool Feed(std::string_view bytes, const std::function<void(const RelpFrame&)>& onFrame);
    const std::string& Error() const { return error_; }

private:
    enum class State { Txnr, Command, Length, Data, Trailer };
    bool Fail(std::string why);

    State state_ = State::Txnr;
    uint64_t txnr_ = 0;
    int digits_ = 0;
    std::string command_;
    uint64_t length_ = 0;
    uint64_t read_ = 0;  // of the data
    size_t keep_;
    std::string data_;
    std::string error_;
};

// The status code at the start of a "rsp" frame's data ("200 OK" gives 200);
// -1 when it has none.
int RelpStatus(std::string_view rspData);

}  // namespace corvane
