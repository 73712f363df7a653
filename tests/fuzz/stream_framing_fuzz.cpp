// Any byte stream: framing never holds more than one frame, never yields a
// frame over the limit, and gives the same frames however the stream is cut
// into reads (the first input byte chooses the read sizes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/stream_framing.h"

namespace {

constexpr size_t kLimit = 600;

class Frames : public corvane::FrameSink {
public:
    void OnFrame(std::string_view frame) override {
        if (frame.empty() || frame.size() > kLimit) std::abort();
        frames.emplace_back(frame);
    }
    std::vector<std::string> frames;
};

struct Result {
    std::vector<std::string> frames;
    bool ok = true;
    size_t cut = 0;
};

Result Run(std::string_view stream, size_t step) {
    corvane::StreamFramer framer(kLimit);
    Frames sink;
    Result r;
    while (!stream.empty() && r.ok) {
        const size_t n = std::min(step, stream.size());
        r.ok = framer.Feed(stream.substr(0, n), sink);
        if (framer.Held() > kLimit) std::abort();
        stream.remove_prefix(n);
    }
    r.frames = std::move(sink.frames);
    r.cut = framer.TakeCutFrames();
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t step = 1 + data[0] % 17;
    const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Result whole = Run(stream, stream.size() + 1);
    const Result pieces = Run(stream, step);
    if (whole.ok != pieces.ok || whole.frames != pieces.frames || whole.cut != pieces.cut) {
        std::abort();
    }
    return 0;
}
