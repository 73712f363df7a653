/*
 * Drives the reply helpers with tables of raw server text. FindFinalReplyCode must return the code
 * of the first complete line that is three digits followed by a space or the line end. It skips
 * continuation lines and junk, and reports nothing until such a line has its CR LF; its scanned
 * offset lets a caller resume on a growing buffer. HasKeyword must match whole words
 * case-insensitively in lines after a reply code, and ReplySummary must keep the last line,
 * printable and capped.
 */
#include "actions/smtp_reply.h"

#include <gtest/gtest.h>

using namespace corvane::smtp;

TEST(SmtpReply, FinalLineTable) {
    struct Case {
        const char* text;
        int code;  // 0: no final line yet
    } cases[] = {
        {"220 mail ready\r\n", 220},
        {"250-mail\r\n250-AUTH LOGIN\r\n250 HELP\r\n", 250},
        {"250-mail\r\n250-AUTH LOGIN\r\n", 0},
        {"250\r\n", 250},
        {"25\r\n", 0},
        {"abc def\r\n", 0},
        {"250 partial line", 0},
        {"hello\r\n-\r\n354 go\r\n", 354},
        {"250-x\r\n251 first final wins\r\n252 later\r\n", 251},
    };
    for (const auto& c : cases) {
        // A fresh offset for each case, so each text is scanned from its start.
        size_t scanned = 0;
        auto code = FindFinalReplyCode(c.text, scanned);
        EXPECT_EQ(code.value_or(0), c.code) << c.text;
    }
}

TEST(SmtpReply, ScanResumesAcrossPieces) {
    std::string text;
    size_t scanned = 0;
    // The pieces cut a line mid-word and split a CR LF between its two bytes, so no final line is
    // complete until the last piece arrives.
    for (const char* piece :
         {"250-mail.exa", "mple\r\n250-AUTH ", "LOGIN\r", "\n250 8BIT", "MIME\r\n"}) {
        text += piece;
        auto code = FindFinalReplyCode(text, scanned);
        if (std::string(piece) == "MIME\r\n") {
            EXPECT_EQ(code.value_or(0), 250);
        } else {
            EXPECT_FALSE(code.has_value()) << text;
        }
    }
}

TEST(SmtpReply, KeywordTable) {
    struct Case {
        const char* reply;
        const char* keyword;
        bool found;
    } cases[] = {
        {"250-mail\r\n250-AUTH LOGIN PLAIN\r\n250 OK\r\n", "LOGIN", true},
        {"250-mail\r\n250-AUTH LOGIN PLAIN\r\n250 OK\r\n", "PLAIN", true},
        {"250-mail\r\n250-AUTH=LOGIN\r\n250 OK\r\n", "LOGIN", true},
        {"250-mail\r\n250-STARTTLS\r\n250 OK\r\n", "STARTTLS", true},
        {"250-mail\r\n250-starttls\r\n250 OK\r\n", "STARTTLS", true},
        {"250-mail\r\n250-AUTH CRAM-MD5 DIGEST-MD5\r\n250 OK\r\n", "CRAM-MD5", true},
        {"250-mail\r\n250-XAUTHX\r\n250 OK\r\n", "AUTH", false},
        {"250-mail\r\n250-AUTHLOGIN\r\n250 OK\r\n", "AUTH", false},
        {"AUTH LOGIN\r\n", "AUTH", false},        // never at the very start
        {"250-mail\r\n250 AUTH", "AUTH", false},  // nothing after it
        {"250 SIZE 1000\r\n", "STARTTLS", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasKeyword(c.reply, c.keyword), c.found) << c.reply << c.keyword;
}

TEST(SmtpReply, SummaryIsLastLinePrintable) {
    EXPECT_EQ(ReplySummary("250-a\r\n550 5.1.1 no such user\r\n"), "550 5.1.1 no such user");
    EXPECT_EQ(ReplySummary("550 bad\x01\xff\r\n"), "550 bad??");
    EXPECT_EQ(ReplySummary(std::string(500, 'x')).size(), 200u);
}
