/*
 * Tests how mail text is built: FormatMailDate, ComposeHeaders and EncodeBody. Dates depend on the
 * process time zone, so WithZone sets TZ and calls tzset around each check, then restores the
 * previous setting. Header tests cover field order, removal of line breaks from values, and
 * folding of long subjects. Body tests cover line-end conversion, dot-stuffing and the 998-octet
 * line limit.
 */
#include "actions/smtp_message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

using namespace corvane::smtp;

namespace {

// Runs the body under a fixed zone, then restores the old one.
template <typename F>
void WithZone(const char* zone, F body) {
    const char* old = std::getenv("TZ");
    // Copied now, because the pointer from getenv may not stay valid after setenv changes TZ.
    std::string saved = old ? old : "";
    setenv("TZ", zone, 1);
    tzset();
    body();
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace

TEST(SmtpMessage, DateIsRfc5322WithZone) {
    // 2024-03-05 08:07:03 UTC
    const std::time_t t = 1709626023;
    // POSIX offsets are written west-positive, so "CET-1" means UTC+1: 08:07:03 becomes 09:07:03
    // +0100. "<-0330>3:30" lies 3 h 30 min west, giving 04:37:03 -0330.
    WithZone("CET-1", [&] { EXPECT_EQ(FormatMailDate(t), "Tue, 05 Mar 2024 09:07:03 +0100"); });
    WithZone("UTC0", [&] { EXPECT_EQ(FormatMailDate(t), "Tue, 05 Mar 2024 08:07:03 +0000"); });
    WithZone("<-0330>3:30",
             [&] { EXPECT_EQ(FormatMailDate(t), "Tue, 05 Mar 2024 04:37:03 -0330"); });
}

TEST(SmtpMessage, HeaderBlockInOrder) {
    WithZone("UTC0", [] {
        std::string h =
            ComposeHeaders("alerts@example.com", "ops@example.com", "disk full", 1709626023);
        EXPECT_EQ(h,
                  "Date: Tue, 05 Mar 2024 08:07:03 +0000\r\n"
                  "From:  <alerts@example.com>\r\n"
                  "X-Priority: 3 (Normal)\r\n"
                  "To: <ops@example.com>\r\n"
                  "Subject: disk full\r\n"
                  "MIME-Version: 1.0\r\n"
                  "Content-type: text/plain; charset=\"US-ASCII\"\r\n"
                  "Content-Transfer-Encoding: 7bit\r\n"
                  "\r\n");
    });
}

TEST(SmtpMessage, HeaderValuesCannotAddLines) {
    // Line breaks are removed from values, not refused. "hi\r\nBcc: evil@x" becomes "hiBcc:
    // evil@x", and the trailing LF of "b@y\n" is dropped.
    std::string h = ComposeHeaders("a@x\r\nBcc: evil@x", "b@y\n", "hi\r\nBcc: evil@x", 0);
    EXPECT_EQ(h.find("\r\nBcc"), std::string::npos);
    EXPECT_NE(h.find("Subject: hiBcc: evil@x\r\n"), std::string::npos);
    EXPECT_NE(h.find("To: <b@y>\r\n"), std::string::npos);
    // An empty subject leaves two blanks after the colon.
    EXPECT_NE(ComposeHeaders("a@x", "b@y", "", 0).find("\r\nSubject:  \r\n"), std::string::npos);
}

// A bare LF or a bare CR becomes CR LF, and an existing CR LF stays as it is. Any line starting
// with "." gets one more dot.
TEST(SmtpMessage, BodyLineEndsAndDotStuffing) {
    struct Case {
        const char* body;
        const char* wire;
    } cases[] = {
        {"a\nb", "a\r\nb"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\rb", "a\r\nb"},
        {".", ".."},
        {"x\r\n.\r\ny", "x\r\n..\r\ny"},
        {"x\n.\nQUIT\n", "x\r\n..\r\nQUIT\r\n"},
        {"..hidden\n a.b", "...hidden\r\n a.b"},
        {"\n\n", "\r\n\r\n"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EncodeBody(c.body), c.wire) << c.body;
    // Lines stay within 998 octets; a piece that starts with "." is stuffed too.
    std::string longLine = std::string(998, 'a') + ".b" + std::string(998, 'c');
    EXPECT_EQ(EncodeBody(longLine),
              std::string(998, 'a') + "\r\n..b" + std::string(995, 'c') + "\r\nccc");
}

TEST(SmtpMessage, LongSubjectIsFolded) {
    std::string words;
    for (int i = 0; i < 400; ++i) words += "w" + std::to_string(i) + " ";
    std::string solid(2500, 's');
    // Both a subject of many words and one with no blanks must fold into lines of at most 998
    // octets, each continued with a blank or tab. For the worded subject, removing every CR LF
    // must give back the exact text, so folds only go before existing blanks.
    for (const std::string& subject : {words, solid}) {
        std::string h = ComposeHeaders("a@x", "b@y", subject, 0);
        size_t from = h.find("Subject:"), to = h.find("\r\nMIME-Version");
        std::string field = h.substr(from, to - from);
        size_t start = 0;
        for (size_t end; (end = field.find("\r\n", start)) != std::string::npos; start = end + 2) {
            EXPECT_LE(end - start, 998u);
            EXPECT_TRUE(field[end + 2] == ' ' || field[end + 2] == '\t');
        }
        EXPECT_LE(field.size() - start, 998u);
        if (subject == words) {
            for (size_t at; (at = field.find("\r\n")) != std::string::npos;) field.erase(at, 2);
            EXPECT_EQ(field, "Subject: " + subject);
        }
    }
}
