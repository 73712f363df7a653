/*
 * Writes and reads RELP frames. AppendRelpFrame serializes one frame; RelpFrameReader is a
 * byte-by-byte state machine whose state survives between Feed calls, so a frame may arrive split
 * at any byte. A syntax error is sticky: every later Feed returns false at once. RelpStatus takes
 * the three-digit code from a response's data.
 */
#include "engine/relp_frame.h"

namespace corvane {

void AppendRelpFrame(std::string& out, uint32_t txnr, std::string_view command,
                     std::string_view data) {
    // Example: txnr 5, command "rsp" and data "200 OK" give "5 rsp 6 200 OK\n"; with empty data
    // the space before the data is left out, giving "5 rsp 0\n".
    out.append(std::to_string(txnr));
    out.push_back(' ');
    out.append(command);
    out.push_back(' ');
    out.append(std::to_string(data.size()));
    if (!data.empty()) {
        out.push_back(' ');
        out.append(data);
    }
    out.push_back('\n');
}

bool RelpFrameReader::Fail(std::string why) {
    error_ = std::move(why);
    return false;
}

bool RelpFrameReader::Feed(std::string_view bytes,
                           const std::function<void(const RelpFrame&)>& onFrame) {
    if (!error_.empty()) return false;
    size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        switch (state_) {
            case State::Txnr:
                // Nine digits at most keep the number below 10^9, so it fits the uint32_t cast
                // when the frame is handed on.
                if (c >= '0' && c <= '9' && digits_ < 9) {
                    txnr_ = txnr_ * 10 + static_cast<uint64_t>(c - '0');
                    ++digits_;
                } else if (c == ' ' && digits_ > 0) {
                    state_ = State::Command;
                    command_.clear();
                } else {
                    return Fail("bad transaction number");
                }
                ++i;
                break;
            case State::Command:
                if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                    if (command_.size() >= 32) return Fail("command too long");
                    command_.push_back(c);
                } else if (c == ' ' && !command_.empty()) {
                    state_ = State::Length;
                    length_ = 0;
                    digits_ = 0;
                } else {
                    return Fail("bad command");
                }
                ++i;
                break;
            case State::Length:
                if (c >= '0' && c <= '9' && digits_ < 9) {
                    length_ = length_ * 10 + static_cast<uint64_t>(c - '0');
                    ++digits_;
                    ++i;
                } else if (digits_ > 0 && length_ == 0 && c == '\n') {
                    data_.clear();
                    read_ = 0;
                    state_ = State::Trailer;
                } else if (digits_ > 0 && length_ > 0 && c == ' ') {
                    // Lengths above kMaxData are refused before any data is read.
                    if (length_ > kMaxData) return Fail("frame too long");
                    data_.clear();
                    read_ = 0;
                    state_ = State::Data;
                    ++i;
                } else {
                    return Fail("bad data length");
                }
                break;
            case State::Data: {
                // Takes what this piece holds up to the frame's end but stores only up to keep_
                // bytes; the rest is counted in read_ and dropped, so cut is set when data_ ends
                // shorter than read_.
                const size_t take = std::min<size_t>(bytes.size() - i, length_ - read_);
                if (data_.size() < keep_) {
                    data_.append(bytes.substr(i, std::min(take, keep_ - data_.size())));
                }
                i += take;
                read_ += take;
                if (read_ == length_) state_ = State::Trailer;
                break;
            }
            case State::Trailer:
                if (c != '\n') return Fail("frame not ended by a line feed");
                ++i;
                // The views point into command_ and data_, so they are valid only during the
                // callback; both are reused for the next frame.
                onFrame(
                    RelpFrame{static_cast<uint32_t>(txnr_), command_, data_, data_.size() < read_});
                state_ = State::Txnr;
                txnr_ = 0;
                digits_ = 0;
                // An idle session keeps no large buffer.
                if (data_.capacity() > 4096) std::string().swap(data_);
                break;
        }
    }
    return true;
}

int RelpStatus(std::string_view rspData) {
    if (rspData.size() < 3) return -1;
    int code = 0;
    for (size_t i = 0; i < 3; ++i) {
        if (rspData[i] < '0' || rspData[i] > '9') return -1;
        code = code * 10 + (rspData[i] - '0');
    }
    // Example: "200 OK" and "200" give 200; "2000" and "20" give -1.
    if (rspData.size() > 3 && rspData[3] != ' ' && rspData[3] != '\n') return -1;
    return code;
}

}  // namespace corvane
