/*
 * Checks CleanDatagram on raw syslog datagram bytes. A PRI is split off into pri and turned into
 * text by DecodePriority. Control bytes and broken UTF-8 are dropped, and a line feed becomes a
 * blank. StripTimestamp removes a leading time stamp. The table cases fix priority and message per
 * input, others check that valid UTF-8 passes unchanged and that inputs with no text give empty
 * text. The last checks store any bytes with FormatLogLine, split them with logstore::ForEachLine,
 * and expect exactly one record equal to the one written.
 */
#include "engine/datagram.h"

#include <gtest/gtest.h>

#include "engine/event_record.h"
#include "engine/log_line.h"
#include "engine/log_store.h"
#include "engine/syslog_header.h"
#include "engine/utf8.h"

using namespace corvane;

namespace {

// The two results each table case compares: the decoded priority text and the message after
// time-stamp removal.
struct Decoded {
    std::string priority;
    std::string message;  // after time-stamp removal
};

Decoded Decode(std::string_view bytes) {
    CleanedDatagram d = CleanDatagram(bytes);
    return {DecodePriority(d.pri), std::string(StripTimestamp(d.text))};
}

// A cleaned datagram, stored and read back, is one record with the same fields.
void ExpectStoresAsOneRecord(std::string_view bytes) {
    CleanedDatagram d = CleanDatagram(bytes);
    ASSERT_TRUE(IsValidUtf8(d.text));
    // Every byte left must be at least 0x20 and not DEL, so no control byte can end or split a
    // stored line.
    for (unsigned char c : d.text) ASSERT_TRUE(c >= 0x20 && c != 0x7F) << int(c);
    EventRecord ev{"1700000000", DecodePriority(d.pri), "127.0.0.1",
                   std::string(StripTimestamp(d.text))};
    size_t lines = 0;
    logstore::ForEachLine(FormatLogLine(ev), [&](std::string_view line) {
        ++lines;
        EXPECT_EQ(ParseLogLine(line), ev);
    });
    // Exactly one line proves the record was not split; ParseLogLine must rebuild all its fields.
    EXPECT_EQ(lines, 1u);
}

}  // namespace

// "<000>" shows leading zeros are accepted. 191 is the highest PRI that decodes (Local7.Debug);
// 192 and up, four digits, and an overlong digit run all give Unknown without breaking. A PRI
// found after text is still taken out of the message. A time-stamp-shaped prefix is removed only
// with its trailing blank, 16 characters; 15 alone stay.
TEST(CleanDatagram, Table) {
    struct Case {
        std::string bytes;
        const char* priority;
        const char* message;
    } cases[] = {
        {"<34>Oct 11 22:14:15 mymachine su: 'su root' failed", "Security.Critical",
         "mymachine su: 'su root' failed"},
        {"no pri here", "Unknown", "no pri here"},
        {"<13>a<b", "User.Notice", "a<b"},
        {"<x>hello", "Unknown", ">hello"},
        {"<13>line1\r\nline2", "User.Notice", "line1 line2"},
        {"<0>panic", "Kernel.Emergency", "panic"},
        {"<000>panic", "Kernel.Emergency", "panic"},
        {"<191>x", "Local7.Debug", "x"},
        {"<192>x", "Unknown", "x"},
        {"<999>x", "Unknown", "x"},
        {"<1913>x", "Unknown", "x"},  // four digits: not a PRI of RFC 5424
        {"<99999999999999999999>big", "Unknown", "big"},
        {"text <14>late", "User.Informational", "text late"},
        {"<14>\t\x01tab\x7f\x80\xff!", "User.Informational", "tab!"},
        // 15 characters shaped like a time stamp stay; 16 are removed.
        {"<14>Oct 11 22:14:15", "User.Informational", "Oct 11 22:14:15"},
        {"<14>Oct 11 22:14:15 ", "User.Informational", ""},
        {"<14>Oct 11 22:14:15 host tag: m", "User.Informational", "host tag: m"},
        {"<14>Oct 11 22-14-15 host", "User.Informational", "Oct 11 22-14-15 host"},
        {std::string("<14>a\0b", 7), "User.Informational", "ab"},
    };
    for (const auto& c : cases) {
        Decoded d = Decode(c.bytes);
        EXPECT_EQ(d.priority, c.priority) << c.bytes;
        EXPECT_EQ(d.message, c.message) << c.bytes;
    }
}

TEST(CleanDatagram, Utf8SurvivesAndNothingElseAbove0x7F) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"German",
         "<13>\xC3\x9C"
         "berlast am \xC3\xB6stlichen Tor",
         "\xC3\x9C"
         "berlast am \xC3\xB6stlichen Tor"},
        {"Russian", "<13>\xD0\xBE\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0",
         "\xD0\xBE\xD1\x88\xD0\xB8\xD0\xB1\xD0\xBA\xD0\xB0"},
        {"Japanese", "<13>\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC",
         "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC"},
        {"four bytes", "<13>ok \xF0\x9F\x94\xA5", "ok \xF0\x9F\x94\xA5"},
        {"no-break space and euro sign", "<13>5\xC2\xA0\xE2\x82\xAC", "5\xC2\xA0\xE2\x82\xAC"},
        {"Windows-1252 byte alone",
         "<13>\xDC"
         "berlast",
         "berlast"},
        {"overlong slash",
         "<13>a\xC0\xAF"
         "b",
         "ab"},
        {"surrogate",
         "<13>a\xED\xA0\x80"
         "b",
         "ab"},
        {"beyond U+10FFFF",
         "<13>a\xF4\x90\x80\x80"
         "b",
         "ab"},
        {"C1 control NEL",
         "<13>a\xC2\x85"
         "b",
         "ab"},
        {"cut at the end", "<13>ab\xE2\x82", "ab"},
        {"lone continuation bytes",
         "<13>a\x80\xBF"
         "b",
         "ab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CleanDatagram(c.bytes).text, c.text) << c.what;
    }
}

TEST(CleanDatagram, EmptyTextIsIgnored) {
    // A lone PRI, a PRI cut off before '>', or only control bytes all leave empty text.
    for (const char* bytes : {"", "<", "<14>", "<14", "<123", "<x", "\r\t\x01", "<>"}) {
        EXPECT_TRUE(CleanDatagram(bytes).text.empty()) << bytes;
    }
}

TEST(CleanDatagram, BadInputNeverBreaksALine) {
    // 65507 bytes is the largest UDP payload over IPv4, and "<1>" plus 65504 commas reaches the
    // same size. `big` steps through byte values by 7 modulo 256, so every value appears at many
    // positions.
    std::vector<std::string> inputs = {"",
                                       "<",
                                       "<123",
                                       "<99999999999999999999>",
                                       std::string(65507, 'x'),
                                       "<1>" + std::string(65504, ',')};
    std::string every;
    for (int b = 0; b < 256; ++b) every.push_back(static_cast<char>(b));
    inputs.push_back(every);
    inputs.push_back("<14>" + every + every);
    std::string big;
    for (size_t i = 0; i < 65507; ++i) big.push_back(static_cast<char>(i * 7 % 256));
    inputs.push_back(big);
    for (const auto& bytes : inputs) {
        SCOPED_TRACE(bytes.size());
        ExpectStoresAsOneRecord(bytes);
    }
}

TEST(CleanDatagram, AllByteValuesKeepOnlyPrintables) {
    std::string every;
    for (int b = 0; b < 256; ++b) every.push_back(static_cast<char>(b));
    CleanedDatagram d = CleanDatagram(every);
    // Byte '<' starts the PRI: '=' after it is dropped; LF became a blank.
    std::string want = " ";
    for (int b = 0x20; b <= 0x7E; ++b) {
        if (b != '<' && b != '=') want.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(d.pri, -1);
    EXPECT_EQ(d.text, want);
}

TEST(CleanDatagram, LargestDatagramKeptWhole) {
    // 4 PRI bytes plus 65503 message bytes make 65507; the whole message must survive with no
    // truncation.
    std::string bytes = "<13>" + std::string(65503, 'm');
    EXPECT_EQ(CleanDatagram(bytes).text.size(), 65503u);
}
