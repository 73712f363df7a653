/*
 * Unit tests of the mail worker's parts: splitting a recipient list, clamping the timeout, copying
 * server settings from the settings document into a job, and delivering a job one recipient at a
 * time. The delivery tests use local SMTP peers: a full server with STARTTLS and login, and a
 * scripted one that refuses one recipient. They then check what the peers received.
 */
#include "actions/mail_worker.h"

#include <gtest/gtest.h>

#include <set>

#include "smtp_test_peers.h"

using namespace corvane;
using namespace corvane::mailtest;

TEST(MailWorker, RecipientSplitting) {
    // Semicolons separate recipients. Surrounding spaces, tabs and line ends are trimmed, and
    // empty entries are dropped, but a space inside an entry is kept.
    struct Case {
        const char* list;
        std::vector<std::string> want;
    } cases[] = {
        {"  a@x.example ;b@y.example;", {"a@x.example", "b@y.example"}},
        {"a@x;b@y", {"a@x", "b@y"}},
        {"a@x", {"a@x"}},
        {" ; ;;\t; ", {}},
        {"", {}},
        {";a@x;;b@y;;", {"a@x", "b@y"}},
        {"\ta@x\r\n;", {"a@x"}},
        {"first last@x;", {"first last@x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitRecipients(c.list), c.want) << c.list;
}

TEST(MailWorker, TimeoutMinutesKeptInRange) {
    // Values are clamped to 1..10 minutes. Unparsable text, zero and negatives give 1. Leading
    // digits count, so "5x" gives 5 and "99" gives 10.
    struct Case {
        const char* text;
        int minutes;
    } cases[] = {{"1", 1},   {"7", 7},   {"10", 10}, {"0", 1},  {"", 1},
                 {"abc", 1}, {"99", 10}, {" 3 ", 3}, {"-5", 1}, {"5x", 5}};
    for (const auto& c : cases) {
        MailJob job;
        job.timeout = c.text;
        EXPECT_EQ(MailJobSettings(job).timeout, std::chrono::minutes(c.minutes)) << c.text;
    }
}

TEST(MailWorker, MakeMailJobCopiesServerSettings) {
    CCorvaneDoc doc;
    doc.smtpServer = "mail.example.com";
    doc.smtpPort = "587";
    doc.smtpSender = "me@example.com";
    doc.smtpUser = "me";
    doc.smtpPassword = "pw";
    doc.smtpSecurity = "TLS";
    doc.smtpTimeout = "3";
    // Recipients, subject and body are placeholders here; only the server fields are checked.
    MailJob job = MakeMailJob(doc, "a;", "s", "b");
    auto cfg = MailJobSettings(job);
    EXPECT_EQ(cfg.server, "mail.example.com");
    EXPECT_EQ(cfg.port, "587");
    EXPECT_EQ(cfg.sender, "me@example.com");
    EXPECT_EQ(cfg.security, "TLS");
    EXPECT_EQ(cfg.timeout, std::chrono::minutes(3));
}

TEST(MailWorker, OneConnectionPerRecipientInListOrder) {
    AiosmtpdServer server({.starttls = true, .user = "alice", .password = "pw12"});
    MailJob job;
    // The blank entry between semicolons yields no delivery, so exactly two callbacks are
    // expected.
    job.recipients = " first@example.com ;second@example.com; ;";
    job.subject = "disk full";
    job.body = "Host: 10.0.0.1\r\n";
    job.server = "localhost";
    job.port = std::to_string(server.port());
    job.sender = "corvane@example.com";
    job.user = "alice";
    job.password = "pw12";
    job.security = "TLS";
    job.timeout = "1";
    std::vector<std::string> order;
    // The order is compared right after the call, so this relies on every callback having run
    // before DeliverMailJob returns.
    DeliverMailJob(job, [&](const std::string& r, const smtp::DeliveryResult& res) {
        order.push_back(r);
        EXPECT_TRUE(res.delivered) << res.text;
    });
    EXPECT_EQ(order, (std::vector<std::string>{"first@example.com", "second@example.com"}));
    ASSERT_TRUE(server.WaitForMails(2, 5000));
    auto mails = server.Mails();
    ASSERT_EQ(mails.size(), 2u);
    std::set<std::string> ports;
    for (size_t i = 0; i < 2; ++i) {
        // Matching by position checks both that each envelope holds only its own recipient and
        // that mails arrive in list order.
        EXPECT_EQ(mails[i].meta["to"], order[i]);  // only its own recipient
        EXPECT_EQ(HeaderFields(mails[i].content)["To"], "<" + order[i] + ">");
        ports.insert(mails[i].meta["port"]);
    }
    EXPECT_EQ(ports.size(), 2u);  // two connections
}

TEST(MailWorker, FailingRecipientDoesNotStopTheNext) {
    std::vector<std::string> rcpts;
    // The scripted peer answers 550 to any line naming bad@ and 250 to every other command,
    // greeting and MAIL FROM included. On DATA it reads up to the lone dot before replying.
    ScriptedServer server([&](ScriptedServer::Conn& c) {
        c.Write("220 hi\r\n");
        std::string line;
        while (c.ReadLine(&line)) {
            if (line.rfind("RCPT", 0) == 0) rcpts.push_back(line);
            if (line == "QUIT") {
                c.Write("221 bye\r\n");
                break;
            }
            if (line == "DATA") {
                c.Write("354 go\r\n");
                while (c.ReadLine(&line) && line != ".") {
                }
                c.Write("250 queued\r\n");
                continue;
            }
            bool bad = line.find("bad@") != std::string::npos;
            c.Write(bad ? "550 no such user\r\n" : "250 OK\r\n");
        }
    });
    MailJob job;
    job.recipients = "bad@example.com;good@example.com;";
    job.server = "127.0.0.1";
    job.port = std::to_string(server.port());
    job.sender = "corvane@example.com";
    job.timeout = "1";
    std::vector<bool> outcome;
    DeliverMailJob(job, [&](const std::string&, const smtp::DeliveryResult& r) {
        outcome.push_back(r.delivered);
    });
    EXPECT_EQ(outcome, (std::vector<bool>{false, true}));
    // A second connection shows that the refused recipient's session ended and a new one was
    // opened for the next.
    EXPECT_EQ(server.connections(), 2);
    EXPECT_EQ(rcpts, (std::vector<std::string>{"RCPT TO:<bad@example.com>",
                                               "RCPT TO:<good@example.com>"}));
    // The test page's single delivery tells why.
    auto one = DeliverMailTo(job, "bad@example.com");
    // DeliverMailTo delivers to one named recipient, and its result text carries the server's
    // reply.
    EXPECT_FALSE(one.delivered);
    EXPECT_NE(one.text.find("550 no such user"), std::string::npos) << one.text;
}
