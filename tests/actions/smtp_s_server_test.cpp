// Implicit TLS against openssl s_server: the client waits for a greeting,
// hears nothing, starts TLS and reads the greeting through it.
#include <gtest/gtest.h>

#include "actions/smtp_client.h"
#include "smtp_test_peers.h"

using namespace corvane;
using namespace corvane::mailtest;
using corvane::smtp::SendMail;

namespace {

// s_server relays the TLS stream to its stdout and its stdin to the client;
// this plays the server's side of the dialogue line by line.
class TlsPortServer {
public:
    TlsPortServer(const std::string& cert, const std::string& key)
        : process_({"openssl", "s_server", "-accept", "127.0.0.1:0", "-naccept", "1", "-cert",
                    cert, "-key", key, "-ign_eof"}) {
        std::string line;
        while (process_.ReadLine(&line, 10000)) {
            if (line.rfind("ACCEPT ", 0) == 0) {
                port_ = std::stoi(line.substr(line.rfind(':') + 1));
                break;
            }
        }
        if (port_ == 0) throw std::runtime_error("s_server did not start");
        // Waits in the pipe until the handshake is done: the greeting goes out under TLS.
        process_.Write("220 tls.example ESMTP\r\n");
    }

    // Answers commands until QUIT; returns what the client sent.
    std::vector<std::string> Serve() {
        std::vector<std::string> seen;
        std::string line;
        bool inData = false;
        while (process_.ReadLine(&line, 15000)) {
            if (inData) {
                if (line == ".") {
                    inData = false;
                    process_.Write("250 queued\r\n");
                }
                seen.push_back("|" + line);
                continue;
            }
            bool command = false;
            for (const char* c : {"EHLO", "MAIL", "RCPT", "DATA", "QUIT"}) {
                if (line.rfind(c, 0) == 0) command = true;
            }
            if (!command) continue;  // s_server's own chatter
            seen.push_back(line);
            if (line.rfind("EHLO", 0) == 0) process_.Write("250-tls.example\r\n250 HELP\r\n");
            else if (line == "DATA") {
                process_.Write("354 go\r\n");
                inData = true;
            } else if (line == "QUIT") {
                process_.Write("221 bye\r\n");
                break;
            } else {
                process_.Write("250 OK\r\n");
            }
        }
        return seen;
    }
    int port() const { return port_; }

private:
    ChildProcess process_;
    int port_ = 0;
};

}  // namespace

TEST(SmtpImplicitTls, SilentPortGetsTlsFirst) {
    const TestPki& pki = TestPki::Get();
    TlsPortServer server(pki.goodCert, pki.goodKey);
    std::vector<std::string> seen;
    std::thread serving([&] { seen = server.Serve(); });
    auto s = LocalSettings(server.port());
    s.security = "SSL";
    auto result = SendMail(s, "ops@example.com", "over tls", "secret body");
    serving.join();
    EXPECT_TRUE(result.delivered) << result.text;
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(seen[0].rfind("EHLO ", 0), 0u);
    EXPECT_EQ(seen[1], "MAIL FROM:<corvane@test.example>");
    EXPECT_EQ(seen.back(), "QUIT");
}

TEST(SmtpImplicitTls, CertificateForAnotherNameIsRefused) {
    const TestPki& pki = TestPki::Get();
    TlsPortServer server(pki.wrongCert, pki.wrongKey);
    auto s = LocalSettings(server.port());
    s.security = "TLS";
    s.greetingWait = std::chrono::milliseconds(300);  // the 5 s wait is shown above
    auto result = SendMail(s, "ops@example.com", "s", "b");
    EXPECT_FALSE(result.delivered);
    EXPECT_NE(result.text.find("certificate of 127.0.0.1 refused"), std::string::npos)
        << result.text;
}
