// RFC 6587 framing: every case gives the same frames whether the stream
// arrives whole, byte by byte or in uneven pieces.
#include "engine/stream_framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using namespace std::string_literals;

// Each frame is copied into a std::string as it arrives, so the collected frames do not depend on
// the buffer the view points into.
class Frames : public FrameSink {
public:
    void OnFrame(std::string_view frame) override { frames.emplace_back(frame); }
    std::vector<std::string> frames;
};

// Everything one run of the framer yields, compared field by field with a table row.
struct Outcome {
    std::vector<std::string> frames;
    size_t cut = 0;
    std::string error;
    bool midFrame = false;
};

// Feeds `stream` in pieces of `step` bytes (0: all at once).
Outcome Frame(const std::string& stream, size_t maxFrame, size_t step) {
    StreamFramer framer(maxFrame);
    Frames sink;
    Outcome out;
    for (size_t at = 0; at < stream.size();) {
        // With step 0, n is the whole stream and the loop runs once; a 10-byte stream with step 3
        // is fed as 3, 3, 3 and 1 bytes.
        const size_t n = step == 0 ? stream.size() : std::min(step, stream.size() - at);
        // Once Feed returns false, the rest of the stream is never offered, so an error stops the
        // framing where it happened.
        if (!framer.Feed(std::string_view(stream).substr(at, n), sink)) break;
        at += n;
    }
    out.frames = sink.frames;
    // The number of frames cut at maxFrame during the run.
    out.cut = framer.TakeCutFrames();
    out.error = framer.Error();
    out.midFrame = framer.MidFrame();
    return out;
}

TEST(StreamFraming, TableOfStreams) {
    struct Case {
        const char* what;
        std::string stream;
        std::vector<std::string> frames;
        size_t cut;
        std::string error;
        bool midFrame;
    };
    // Defaults mean no cut frames, no error and nothing left open.
    auto C = [](const char* what, std::string stream, std::vector<std::string> frames,
                size_t cut = 0, std::string error = "", bool midFrame = false) {
        return Case{what, std::move(stream), std::move(frames), cut, std::move(error), midFrame};
    };
    // In the first row, 11 is the length of "<13>hello a"; the next count, 12, starts right after
    // it with no separator and covers "<13>hello bc".
    const Case cases[] = {
        C("octet counting", "11 <13>hello a12 <13>hello bc", {"<13>hello a", "<13>hello bc"}),
        C("line feeds", "<13>one\n<13>two\n", {"<13>one", "<13>two"}),
        C("CR LF and NUL ends", "<13>one\r\n<13>two\0<13>three\n"s,
          {"<13>one", "<13>two", "<13>three"}),
        C("mixed per frame", "5 <13>a<13>b\n6 <13>cd\n<13>e\n",
          {"<13>a", "<13>b", "<13>cd", "<13>e"}),
        C("line ends between frames are skipped", "\n\r\n5 <13>a\n\n<13>b\n\0"s,
          {"<13>a", "<13>b"}),
        C("an octet-counted frame keeps inner line feeds", "9 <13>a\nb\nc\n", {"<13>a\nb\nc"}),
        C("a frame of digits without a blank is text", "2024-01-01 boot\n123\n",
          {"2024-01-01 boot", "123"}),
        C("a leading zero is no count", "0 5 <13>a\n", {"0 5 <13>a"}),
        C("a half frame stays open", "20 <13>only part", {}, 0, "", true),
        C("a half line stays open", "<13>no end yet", {}, 0, "", true),
        C("count longer than the limit: cut, rest skipped",
          "600 " + std::string(600, 'y') + "5 <13>a", {std::string(512, 'y'), "<13>a"}, 1),
        C("line longer than the limit: cut, rest skipped to its end",
          std::string(1000, 'z') + "\n<13>next\n", {std::string(512, 'z'), "<13>next"}, 1),
        C("a line of exactly the limit is whole", std::string(512, 'w') + "\n<13>n\n",
          {std::string(512, 'w'), "<13>n"}),
        C("ten megabytes in one frame", "10485760 " + std::string(10485760, 'm') + "3 abc",
          {std::string(512, 'm'), "abc"}, 1),
        C("huge count is garbage", "5 <13>a99999999999 <13>b", {"<13>a"}, 0,
          "octet count 99999999999... is no frame length"),
        C("count beyond 31 bits is garbage", "4294967296 x", {}, 0,
          "octet count 4294967296 is no frame length"),
        C("NUL and other bytes inside a counted frame stay", "4 a\0\x01z"s, {"a\0\x01z"s}),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole, byte by byte, two uneven sizes, and a piece larger than most streams, so frame
        // and count boundaries fall at every possible place inside a piece.
        for (size_t step : {size_t{0}, size_t{1}, size_t{3}, size_t{7}, size_t{4096}}) {
            SCOPED_TRACE(step);
            // Only the ten-megabyte row is longer than 100000 bytes, so it alone is not fed byte
            // by byte.
            if (step == 1 && c.stream.size() > 100000) continue;
            const Outcome out = Frame(c.stream, 512, step);
            EXPECT_EQ(out.frames, c.frames);
            EXPECT_EQ(out.cut, c.cut);
            EXPECT_EQ(out.error, c.error);
            // After an error the framer's open state is no part of the expectation, so MidFrame is
            // compared only for rows without one.
            if (c.error.empty()) {
                EXPECT_EQ(out.midFrame, c.midFrame);
            }
        }
    }
}

TEST(StreamFraming, HoldsOnlyAPartialFrame) {
    StreamFramer framer(65536);
    Frames sink;
    std::string many;
    // The count 12 covers "<13>message" (11 bytes) plus its LF, so each frame ends exactly where
    // the next "12 " begins.
    for (int i = 0; i < 1000; ++i) many += "12 <13>message\n";  // octet counted, LF inside
    ASSERT_TRUE(framer.Feed(many, sink));
    EXPECT_EQ(sink.frames.size(), 1000u);
    // Having seen only whole frames, the framer holds no heap buffer beyond what a std::string
    // needs for itself.
    EXPECT_LE(framer.HeldCapacity(), sizeof(std::string));  // whole frames are never copied

    // The count says 40000, but only 30000 bytes of the frame are given, so all of them are held.
    ASSERT_TRUE(framer.Feed("40000 " + std::string(30000, 'a'), sink));
    EXPECT_EQ(framer.Held(), 30000u);
    // The 10000 further bytes complete exactly 40000, and the frame is delivered.
    ASSERT_TRUE(framer.Feed(std::string(10000, 'b'), sink));
    EXPECT_EQ(sink.frames.back().size(), 40000u);
    // A big frame's buffer goes back once the frame is done.
    EXPECT_LE(framer.HeldCapacity(), 4096u);
    EXPECT_FALSE(framer.MidFrame());
}

}  // namespace
}  // namespace corvane
