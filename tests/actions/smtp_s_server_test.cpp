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
        : process_({"openssl", "s_server", "-accept", "127.0.0.1:0", "-naccept", "1", "-cert", cert,
                    "-key", key, "-ign_eof"}) {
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

    enum class End { AtQuit, DieAtData };
    // Answers commands until QUIT; DieAtData: the server vanishes while the
    // client sends the message. Returns what the client sent.
    std::vector<std::string> Serve(End end = End::AtQuit) {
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
            if (line.rfind("EHLO", 0) == 0)
                process_.Write("250-tls.example\r\n250 HELP\r\n");
            else if (line == "DATA") {
                process_.Write("354 go\r\n");
                if (end == End::DieAtData) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    process_.Kill();
                    break;
                }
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
    PipedProcess process_;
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

TEST(SmtpImplicitTls, ServerGoingAwayFailsTheDeliveryOnly) {
    // OpenSSL writes with write(): without care a broken pipe ends the process.
    const TestPki& pki = TestPki::Get();
    {
        TlsPortServer server(pki.goodCert, pki.goodKey);
        std::thread serving([&] { server.Serve(TlsPortServer::End::DieAtData); });
        auto s = LocalSettings(server.port());
        s.security = "SSL";
        s.greetingWait = std::chrono::milliseconds(300);
        auto result = SendMail(s, "ops@example.com", "big", std::string(8 << 20, 'x'));
        serving.join();
        EXPECT_FALSE(result.delivered);
        EXPECT_NE(result.text.find("the message"), std::string::npos) << result.text;
    }
    // A server that refuses the recipient and hangs up at once: our QUIT meets
    // a closed socket, and the TLS goodbye after it a reset one.
    const char* hangUp =
        "import socket,ssl,sys\n"
        "c=ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER);c.load_cert_chain(sys.argv[1],sys.argv[2])\n"
        "l=socket.socket();l.bind((\"127.0.0.1\",0));l.listen(4)\n"
        "print(l.getsockname()[1],flush=True)\n"
        "for _ in range(3):\n"
        " s=c.wrap_socket(l.accept()[0],server_side=True);f=s.makefile(\"rb\")\n"
        " s.sendall(b\"220 hi\\r\\n\")\n"
        " for line in f:\n"
        "  if line.startswith(b\"RCPT\"):\n"
        "   s.sendall(b\"550 no such user\\r\\n\");f.close();s.close();break\n"
        "  s.sendall(b\"250 OK\\r\\n\")\n";
    PipedProcess python({"/usr/bin/python3", "-c", hangUp, pki.goodCert, pki.goodKey});
    std::string port;
    ASSERT_TRUE(python.ReadLine(&port, 10000));
    for (int i = 0; i < 3; ++i) {
        auto s = LocalSettings(std::stoi(port));
        s.security = "SSL";
        s.greetingWait = std::chrono::milliseconds(300);
        auto result = SendMail(s, "ops@example.com", "s", "b");
        EXPECT_FALSE(result.delivered);
        EXPECT_NE(result.text.find("550 no such user"), std::string::npos) << result.text;
    }
}
