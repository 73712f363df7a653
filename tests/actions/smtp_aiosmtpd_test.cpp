// Deliveries to a real SMTP server process (aiosmtpd): plain, STARTTLS with
// a CA made at test time, AUTH LOGIN and PLAIN.
#include <gtest/gtest.h>

#include <fstream>

#include "action_test_util.h"
#include "actions/smtp_client.h"
#include "platform/command_runner.h"
#include "smtp_test_peers.h"

using namespace corvane;
using namespace corvane::mailtest;
using corvane::smtp::SendMail;

TEST(SmtpAiosmtpd, PlainDeliveryKeepsBodyWhole) {
    // The server takes default options here: no TLS and no login.
    AiosmtpdServer server({});
    auto s = LocalSettings(server.port());
    // A lone "." line must not end the message early; a line too long for
    // SMTP is broken, not refused.
    std::string longLine(5000, 'x');
    // The body mixes LF and CR LF endings and includes a lone ".", a line starting with "..", a
    // "QUIT" line and a 5000-character line.
    std::string body = "first\n.\n..two dots\r\nQUIT\n" + longLine + "\nlast";
    std::string subject;
    // A subject of 300 words must be folded, so the test unfolds the content before reading the
    // headers.
    for (int i = 0; i < 300; ++i) subject += "word" + std::to_string(i) + " ";
    subject += "end";
    auto result = SendMail(s, "ops@example.com", subject, body);
    ASSERT_TRUE(result.delivered) << result.text;
    EXPECT_NE(result.text.find("250 Message accepted"), std::string::npos) << result.text;
    ASSERT_TRUE(server.WaitForMails(1, 5000));
    auto mail = server.Mails().at(0);
    EXPECT_EQ(mail.meta["from"], "corvane@test.example");
    EXPECT_EQ(mail.meta["to"], "ops@example.com");
    EXPECT_EQ(mail.meta["tls"], "0");
    std::string unfolded = mail.content;
    // Each erase removes only the CR LF and keeps the continuation blank, so "\r\n " becomes " ".
    for (size_t at; (at = unfolded.find("\r\n ")) != std::string::npos;) unfolded.erase(at, 2);
    auto headers = HeaderFields(unfolded);
    EXPECT_EQ(headers["Subject"], subject);
    EXPECT_EQ(headers["To"], "<ops@example.com>");
    // The empty display name leaves an extra blank before the address, as ComposeHeaders writes
    // it.
    EXPECT_EQ(headers["From"], " <corvane@test.example>");
    EXPECT_EQ(headers["X-Priority"], "3 (Normal)");
    std::string broken;
    // 5000 = 5 × 998 + 10, so the long line arrives as five full 998-byte lines and then ten x's.
    // The server has already removed the dot-stuffing, so the lone "." and "..two dots" read back
    // as sent.
    for (int i = 0; i < 5; ++i) broken += std::string(998, 'x') + "\r\n";
    EXPECT_EQ(BodyOf(mail.content),
              "first\r\n.\r\n..two dots\r\nQUIT\r\n" + broken + "xxxxxxxxxx\r\nlast\r\n\r\n");
}

TEST(SmtpAiosmtpd, StarttlsWithLoginOrPlain) {
    struct Case {
        std::vector<std::string> exclude;
    } cases[] = {{{}}, {{"LOGIN"}}};
    for (const auto& c : cases) {
        AiosmtpdServer server(
            {.starttls = true, .user = "alice", .password = "pa ss:w0rd", .exclude = c.exclude});
        // Each server gets two deliveries, one by IP and one by name, and certificate checking
        // must pass for both.
        for (const char* host : {"127.0.0.1", "localhost"}) {
            auto s = LocalSettings(server.port());
            s.server = host;
            s.security = "TLS";
            s.user = "alice";
            s.password = "pa ss:w0rd";
            auto result = SendMail(s, "ops@example.com", "subject", "body");
            EXPECT_TRUE(result.delivered) << result.text;
        }
        ASSERT_TRUE(server.WaitForMails(2, 5000));
        for (auto& mail : server.Mails()) {
            // "tls" = "1" shows the session was encrypted when the mail was accepted; "login"
            // names the authenticated user.
            EXPECT_EQ(mail.meta["tls"], "1");
            EXPECT_EQ(mail.meta["login"], "alice");
        }
    }
}

TEST(SmtpAiosmtpd, WrongPasswordOrUntrustedCertificateSendsNothing) {
    AiosmtpdServer server({.starttls = true, .user = "alice", .password = "right-one"});
    auto s = LocalSettings(server.port());
    s.security = "SSL";
    s.user = "alice";
    s.password = "wrong-one";
    auto result = SendMail(s, "ops@example.com", "subject", "body");
    EXPECT_FALSE(result.delivered);
    // The server's 535 reply must appear in the result text, but the password must never appear in
    // it.
    EXPECT_NE(result.text.find("535"), std::string::npos) << result.text;
    EXPECT_EQ(result.text.find("wrong-one"), std::string::npos) << result.text;

    // The same server is refused when its CA is not trusted.
    const TestPki& pki = TestPki::Get();
    // SSL_CERT_FILE sets OpenSSL's default trust file. Pointing it at an unrelated CA makes
    // certificate checking fail, and it is set back right after the call for the tests that
    // follow.
    setenv("SSL_CERT_FILE", pki.strangerCa.c_str(), 1);
    s.password = "right-one";
    result = SendMail(s, "ops@example.com", "subject", "body");
    setenv("SSL_CERT_FILE", pki.caFile.c_str(), 1);
    EXPECT_FALSE(result.delivered);
    EXPECT_NE(result.text.find("certificate"), std::string::npos) << result.text;
    // Neither attempt left a mail on the server.
    EXPECT_TRUE(server.Mails().empty());
}

TEST(SmtpAiosmtpd, ConcurrentDeliveriesShareNothing) {
    AiosmtpdServer server({.starttls = true, .user = "alice", .password = "pw12"});
    std::vector<std::thread> threads;
    std::atomic<int> delivered{0};
    for (int i = 0; i < 6; ++i) {
        // Each thread builds its own settings and alternates between "SSL" and "TLS"; the counter
        // is atomic because all six threads update it.
        threads.emplace_back([&, i] {
            auto s = LocalSettings(server.port());
            s.security = i % 2 ? "SSL" : "TLS";
            s.user = "alice";
            s.password = "pw12";
            if (SendMail(s, "r" + std::to_string(i) + "@example.com", "s", "b").delivered)
                ++delivered;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(delivered.load(), 6);
    EXPECT_TRUE(server.WaitForMails(6, 5000));
}

// A subject and body beyond ASCII read back as written by a mail reader:
// Python's email package decodes the stored message (the body's lines end in
// CR LF, the canonical form of text, which a reader makes local).
TEST(SmtpAiosmtpd, Utf8SubjectAndBodyDecodeAsWritten) {
    AiosmtpdServer server({});
    auto s = LocalSettings(server.port());
    // Latin letters, the euro sign and CJK characters, plus twenty more words, force both encoding
    // and folding of the subject.
    std::string subject = "St\u00F6rung: \u00DCberlast 5\u20AC \u65E5\u672C\u8A9E";
    for (int i = 0; i < 20; ++i) subject += " \u00E4\u00F6\u00FC" + std::to_string(i);
    const std::string body = "Gr\u00FC\u00DFe\n.\n\u20AC 100\nend";
    auto result = SendMail(s, "ops@example.com", subject, body);
    ASSERT_TRUE(result.delivered) << result.text;
    ASSERT_TRUE(server.WaitForMails(1, 5000));
    const std::string content = server.Mails().at(0).content;
    // Every header line is ASCII and within 78 characters.
    const std::string head = content.substr(0, content.find("\r\n\r\n"));
    size_t start = 0;
    for (size_t end; start < head.size(); start = end + 2) {
        end = head.find("\r\n", start);
        if (end == std::string::npos) end = head.size();
        EXPECT_LE(end - start, 78u) << head.substr(start, end - start);
        // ASSERT stops the check at the first non-ASCII byte.
        for (size_t i = start; i < end; ++i) ASSERT_LT(static_cast<unsigned char>(head[i]), 0x80);
    }
    corvane::testing::TempDir dir;
    const std::string eml = (dir / "mail.eml").string();
    std::ofstream(eml, std::ios::binary) << content;
    // Python's email package with the default policy decodes the encoded subject and the body's
    // transfer encoding. The script turns CR LF into LF before printing.
    const auto decoded =
        platform::RunCommand({"python3", "-c",
                              "import email, email.policy, sys\n"
                              "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), "
                              "policy=email.policy.default)\n"
                              "sys.stdout.buffer.write((m['subject'] + '\\n---\\n' + "
                              "m.get_content().replace('\\r\\n', '\\n')).encode())\n",
                              eml});
    ASSERT_TRUE(decoded.Succeeded()) << decoded.errorText;
    EXPECT_EQ(decoded.output, subject + "\n---\nGr\u00FC\u00DFe\n.\n\u20AC 100\nend");
}
