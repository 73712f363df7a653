#pragma once

#include <deque>

#include "engine/intake_context.h"
#include "engine/relp_frame.h"
#include "engine/stream_decoder.h"

namespace corvane {

// The server side of one RELP session. Each "syslog" message goes to the
// intake and is acknowledged only once the intake has settled it (written to
// its log file), so a sender keeps every message it has no answer for and
// sends it again after a crash of either side. Answers go out in the order
// the commands came.
class RelpSession : public StreamDecoder {
public:
    // `intake` numbers the messages (Taken) and says how far they are stored.
    RelpSession(size_t maxFrame, const IntakeSink& intake) : reader_(maxFrame), intake_(intake) {}

    bool Feed(std::string_view bytes, FrameSink& sink) override;
    // A partial frame was never acknowledged: the sender sends it again.
    uint64_t Finish(FrameSink&) override { return 0; }
    const std::string& Error() const override { return error_; }
    size_t TakeCutFrames() override;
    void Answer(uint64_t settled, std::string& out) override;
    bool Owes() const override { return !owed_.empty(); }
    bool Done() const override { return closed_ && owed_.empty(); }

private:
    enum class Kind { Open, Syslog, Close, Unknown };
    struct Owed {
        uint32_t txnr;
        uint64_t upTo;  // answered once the intake settled this message
        Kind kind;
    };
    void Take(const RelpFrame& frame, FrameSink& sink);

    RelpFrameReader reader_;
    const IntakeSink& intake_;
    std::deque<Owed> owed_;
    std::string error_;
    size_t cut_ = 0;
    bool open_ = false;
    bool closed_ = false;
};

}  // namespace corvane
