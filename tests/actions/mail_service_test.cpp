// End to end: a datagram that matches an action with two recipients makes the
// running service deliver two messages over STARTTLS with AUTH.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <thread>

#include "config/settings_file.h"
#include "engine/process_test_util.h"
#include "smtp_test_peers.h"
#include "support/result.h"

using corvane::testing::Worked;

using namespace corvane;
using namespace corvane::mailtest;
using corvane::testing::FreeUdpPort;
using corvane::testing::SendDatagram;

// Starts the real service binary against a STARTTLS SMTP peer that requires login, then checks
// every delivered message's envelope, headers and body.
TEST(MailService, MatchingDatagramMailsEachRecipient) {
    const TestPki& pki = TestPki::Get();
    AiosmtpdServer smtp({.starttls = true, .user = "notifier", .password = "Tr0ub4dor&3"});

    const TempDir temp("corvane-mail");
    const std::string& top = temp.path();
    const std::string folder = top + "/data";
    CCorvaneDoc doc;
    doc.smtpServer = "localhost";
    doc.smtpPort = std::to_string(smtp.port());
    doc.smtpSender = "corvane@example.com";
    doc.smtpUser = "notifier";
    doc.smtpPassword = "Tr0ub4dor&3";
    doc.smtpSecurity = "TLS";
    // $priority and $message are filled per event; with the datagram below this gives the subject
    // checked in the loop.
    doc.mailSubject = "[$priority] $message";
    CActionItem action;
    action.message = "*disk full*";
    action.mailRecipients = "ops@example.com;oncall@example.com;";
    doc.actions["Disk"] = action;
    std::string error;
    ASSERT_TRUE(Shell("mkdir -p " + folder));
    // The service reads its settings from the folder named by CORVANE_DATA_DIR, so they must be
    // written before it starts.
    ASSERT_TRUE(Worked(WriteSettingsFileIn(folder, doc), error)) << error;

    const int port = FreeUdpPort();
    const std::string log = top + "/stderr.txt";
    // SSL_CERT_FILE points the service's certificate checks at the test authority, so the peer's
    // certificate is accepted.
    PipedProcess service(
        {CORVANE_BINARY, "/service"},
        {"CORVANE_DATA_DIR=" + folder, "CORVANE_SYSLOG_PORT=" + std::to_string(port),
         "SSL_CERT_FILE=" + pki.caFile},
        log);
    // Datagrams sent before the service logs that it is receiving could be lost, since UDP has no
    // connection to wait on.
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find("receiving syslog") != std::string::npos; },
                        std::chrono::seconds(20)))
        << ReadFile(log);

    // Priority 13 is facility 1, severity 5 (13 = 1*8 + 5), and the text lacks the action's
    // pattern, so it must not mail.
    SendDatagram(port, "<13>nothing to see");
    // Priority 34 is facility 4, severity 2 (34 = 4*8 + 2), shown as Security.Critical below.
    SendDatagram(port, "<34>Oct 11 22:14:15 mymachine kernel: disk full on /var");
    ASSERT_TRUE(smtp.WaitForMails(2, 30000)) << ReadFile(log);
    // The unmatched event sends nothing; give a stray message a moment to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto mails = smtp.Mails();
    ASSERT_EQ(mails.size(), 2u);

    std::vector<std::string> to;
    std::set<std::string> ports;
    for (auto& mail : mails) {
        EXPECT_EQ(mail.meta["tls"], "1");
        EXPECT_EQ(mail.meta["login"], "notifier");
        EXPECT_EQ(mail.meta["from"], "corvane@example.com");
        auto headers = HeaderFields(mail.content);
        to.push_back(headers["To"]);
        // The envelope recipient has no angle brackets while the To header does, hence the header
        // without its first and last character.
        EXPECT_EQ(mail.meta["to"], headers["To"].substr(1, headers["To"].size() - 2));
        // The subject and Message line drop the syslog timestamp but keep host and tag; the Host
        // line is the datagram's source address instead.
        EXPECT_EQ(headers["Subject"], "[Security.Critical] mymachine kernel: disk full on /var");
        std::string body = BodyOf(mail.content);
        EXPECT_NE(body.find("Priority: Security.Critical\r\n"), std::string::npos) << body;
        EXPECT_NE(body.find("Host: 127.0.0.1\r\n"), std::string::npos) << body;
        EXPECT_NE(body.find("Message: mymachine kernel: disk full on /var\r\n"), std::string::npos)
            << body;
        // rfind at position 0 checks that the body starts with the Date line.
        EXPECT_EQ(body.rfind("Date: ", 0), 0u) << body;
        ports.insert(mail.meta["port"]);
    }
    std::sort(to.begin(), to.end());
    EXPECT_EQ(to, (std::vector<std::string>{"<oncall@example.com>", "<ops@example.com>"}));
    // Two distinct client ports mean each recipient got its own connection.
    EXPECT_EQ(ports.size(), 2u);
    // The password never reaches the service's output.
    EXPECT_EQ(ReadFile(log).find("Tr0ub4dor"), std::string::npos);
}
