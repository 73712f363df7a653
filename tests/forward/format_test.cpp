/*
 * Tests the forwarding wire formats. Queue records round-trip through AppendQueueRecord,
 * NextQueueRecord and DecodeQueueRecord, and torn or altered bytes are refused.
 * AppendSyslogMessage renders a QueuedEvent as RFC 5424 or RFC 3164 text, and AppendOctetCounted
 * prefixes it with its byte length. RelpFrameReader parses RELP frames fed in any pieces, and
 * RelpStatus reads a response's code.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "engine/relp_frame.h"
#include "forward/queue_record.h"
#include "forward/syslog_format.h"

namespace corvane::forward {
namespace {

TEST(QueueRecord, RoundTripsEveryFieldAndRefusesWhatItDidNotWrite) {
    const std::string big(70000, 'm');
    // The events cover a negative time, a PRI of -1, empty fields, an IPv6 host, a tab and a
    // 70000-byte message. NextQueueRecord returns the bytes consumed, or 0 for anything it
    // refuses.
    const std::vector<QueuedEvent> events = {
        {1700000000, 34, "10.0.0.1", "mymachine su: 'su root' failed"},
        {0, -1, "", ""},
        {-5, 191, "2001:db8::1",
         "\xc3\x9c"
         "berlast, tab\there"},
        {4102444800, 0, "host.example", big},
    };
    for (const QueuedEvent& in : events) {
        std::string bytes;
        AppendQueueRecord(bytes, in);
        std::string_view payload;
        ASSERT_EQ(NextQueueRecord(bytes, payload), bytes.size());
        QueuedEvent out;
        ASSERT_TRUE(DecodeQueueRecord(payload, out));
        EXPECT_EQ(out.time, in.time);
        EXPECT_EQ(out.pri, in.pri);
        EXPECT_EQ(out.host, in.host);
        EXPECT_EQ(out.message, in.message);
        // Any cut is a torn record, never a shorter one.
        for (size_t cut = 0; cut < std::min<size_t>(bytes.size(), 64); ++cut) {
            EXPECT_EQ(NextQueueRecord(std::string_view(bytes).substr(0, cut), payload), 0u);
        }
        // A flipped bit near the start, at byte 9, or in the last byte must also be refused.
        for (size_t at : {size_t{9}, bytes.size() - 1}) {
            std::string damaged = bytes;
            damaged[at] ^= 0x01;
            EXPECT_EQ(NextQueueRecord(damaged, payload), 0u) << at;
        }
    }
    EXPECT_EQ(Crc32c("123456789"), 0xE3069283u);  // the standard check value
}

TEST(SyslogFormat, CarriesThePriTheReceiveTimeTheHostAndTheStoredMessage) {
    // TZ is forced to UTC so the RFC 3164 local time matches the fixed strings: 1700000000 renders
    // as 22:13:20 on Nov 14 2023.
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        QueuedEvent event;
        ForwardFormat format;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{1700000000, 34, "10.0.0.1", "mymachine su: failed"},
         ForwardFormat::Rfc5424,
         "<34>1 2023-11-14T22:13:20Z 10.0.0.1 - - - - mymachine su: failed"},
        {{1700000000, 34, "10.0.0.1", "mymachine su: failed"},
         ForwardFormat::Rfc3164,
         "<34>Nov 14 22:13:20 10.0.0.1 mymachine su: failed"},
        // No PRI (or the cleaner's 0 for "<x>"): user.notice, as a relay adds it.
        {{1700000000, -1, "h", "x"},
         ForwardFormat::Rfc5424,
         "<13>1 2023-11-14T22:13:20Z h - - - - x"},
        {{1700000000, 0, "h", "x"}, ForwardFormat::Rfc3164, "<13>Nov 14 22:13:20 h x"},
        // One-digit days are padded with a blank in the old format.
        {{1704164645, 191, "h", "x"}, ForwardFormat::Rfc3164, "<191>Jan  2 03:04:05 h x"},
        // A host that would move the fields after it, and no host at all.
        {{1700000000, 14, "bad host\x01", "m"},
         ForwardFormat::Rfc5424,
         "<14>1 2023-11-14T22:13:20Z bad_host_ - - - - m"},
        {{1700000000, 14, "", ""}, ForwardFormat::Rfc5424, "<14>1 2023-11-14T22:13:20Z - - - - -"},
        {{1700000000, 14, "2001:db8::1", "\xc3\xa9t\xc3\xa9"},
         ForwardFormat::Rfc5424,
         "<14>1 2023-11-14T22:13:20Z 2001:db8::1 - - - - \xc3\xa9t\xc3\xa9"},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendSyslogMessage(out, c.event, c.format);
        EXPECT_EQ(out, c.expected);
    }
    std::string framed;
    // The prefix counts bytes: 18 ASCII bytes plus the two escaped bytes give 20.
    AppendOctetCounted(framed, "<13>1 - h - - - - \xc3\xa9");
    EXPECT_EQ(framed, "20 <13>1 - h - - - - \xc3\xa9");
}

TEST(RelpFrame, ReadsFramesInAnyPiecesAndRefusesWhatIsNotRelp) {
    std::string stream;
    // Each frame is txnr, command, data length and data, closed by a newline, and zero-length data
    // has no blank after the 0. Feeding the stream whole, byte by byte and in 7-byte pieces must
    // give the same four frames.
    AppendRelpFrame(stream, 1, "rsp", "200 OK\nrelp_version=0\ncommands=syslog");
    AppendRelpFrame(stream, 2, "rsp", "200 OK");
    AppendRelpFrame(stream, 3, "rsp", "");
    AppendRelpFrame(stream, 0, "serverclose", "");
    EXPECT_TRUE(stream.ends_with("2 rsp 6 200 OK\n3 rsp 0\n0 serverclose 0\n")) << stream;
    for (size_t piece : {stream.size(), size_t{1}, size_t{7}}) {
        RelpFrameReader reader;
        std::vector<std::string> seen;
        for (size_t at = 0; at < stream.size(); at += piece) {
            ASSERT_TRUE(
                reader.Feed(std::string_view(stream).substr(at, piece), [&](const RelpFrame& f) {
                    seen.push_back(std::to_string(f.txnr) + " " + std::string(f.command) + " [" +
                                   std::string(f.data) + "]");
                }));
        }
        EXPECT_EQ(seen,
                  (std::vector<std::string>{"1 rsp [200 OK\nrelp_version=0\ncommands=syslog]",
                                            "2 rsp [200 OK]", "3 rsp []", "0 serverclose []"}));
    }
    // Each input is fed and then followed by a newline, so a frame still waiting for its end gets
    // one; acceptance at either step fails. The cases cover a bad or ten-digit txnr, a double
    // blank, a digit in the command, a length followed by x or a blank, data longer than stated
    // and an oversized length.
    for (const char* bad : {"x rsp 0\n", "1 rsp 2 OKX", "1  rsp 0\n", "1 rsp 1x",
                            "1234567890 rsp 0\n", "1 r5p 0\n", "1 rsp 0 \n", "1 rsp 999999999 "}) {
        RelpFrameReader reader;
        bool ok = reader.Feed(bad, [](const RelpFrame&) {});
        if (ok) ok = reader.Feed("\n", [](const RelpFrame&) {});
        EXPECT_FALSE(ok) << bad;
    }
    // Exactly three leading digits are read, followed by a blank or newline; two or four digits
    // give -1.
    EXPECT_EQ(RelpStatus("200 OK"), 200);
    EXPECT_EQ(RelpStatus("500 no"), 500);
    EXPECT_EQ(RelpStatus("200\nrelp_version=0"), 200);
    EXPECT_EQ(RelpStatus("20"), -1);
    EXPECT_EQ(RelpStatus("2000"), -1);
}

}  // namespace
}  // namespace corvane::forward
