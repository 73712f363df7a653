// The dialogue against a server whose every line the test writes: what real
// servers do not do on demand.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "actions/base64.h"
#include "actions/smtp_client.h"
#include "smtp_test_peers.h"

using namespace corvane;
using namespace corvane::mailtest;
using corvane::smtp::SendMail;

namespace {

// EHLO reply template: the %s slot lists the AUTH mechanisms the scripted server offers, between a
// first and a final 250 line.
const char kEhloAuth[] = "250-test.example\r\n250-AUTH %s\r\n250 HELP\r\n";

// Fills the template; snprintf truncates at 255 characters, which the short mechanism lists used
// here do not reach.
std::string EhloWithAuth(const char* mechanisms) {
    char text[256];
    std::snprintf(text, sizeof text, kEhloAuth, mechanisms);
    return text;
}

// Greets, answers EHLO with `ehlo`, and records the lines the client sends.
void Greet(ScriptedServer::Conn& c, const std::string& ehlo, std::vector<std::string>* seen) {
    // Only the first client line, normally EHLO, is read and recorded before the EHLO answer goes
    // out, so seen[0] is that line in the tests below.
    c.Write("220 test.example ESMTP\r\n");
    std::string line;
    if (c.ReadLine(&line)) seen->push_back(line);
    c.Write(ehlo);
}

// True when any line starts with prefix; rfind at position 0 tests only the start of each line.
bool Contains(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const auto& l : lines) {
        if (l.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// Output of a python3 one-liner, stripped of its line end.
std::string Python(const std::string& program, const std::vector<std::string>& args) {
    // Program and arguments are wrapped in single quotes for the shell, so neither may contain a
    // single quote.
    std::string cmd = "/usr/bin/python3 -c '" + program + "'";
    for (const auto& a : args) cmd += " '" + a + "'";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace

// The server lists PLAIN before LOGIN, yet the client is expected to answer with AUTH LOGIN and
// then send the base64 user name and password as two separate lines.
TEST(SmtpScripted, LoginChosenWhenPlainListedFirst) {
    std::vector<std::string> seen;
    ScriptedServer server([&](ScriptedServer::Conn& c) {
        Greet(c, EhloWithAuth("PLAIN LOGIN"), &seen);
        std::string line;
        c.ReadLine(&line);
        seen.push_back(line);
        c.Write("334 VXNlcm5hbWU6\r\n");
        c.ReadLine(&line);
        seen.push_back(line);
        c.Write("334 UGFzc3dvcmQ6\r\n");
        c.ReadLine(&line);
        seen.push_back(line);
        c.Write("235 ok\r\n");
        c.ServeRest(&seen);
    });
    auto s = LocalSettings(server.port());
    s.user = "alice";
    s.password = "s3cret-pw";
    auto result = SendMail(s, "ops@example.com", "subj", "body");
    EXPECT_TRUE(result.delivered) << result.text;
    // seen holds EHLO, the AUTH command and the two credential lines before ServeRest appends the
    // envelope.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[0].rfind("EHLO ", 0), 0u);
    EXPECT_EQ(seen[1], "AUTH LOGIN");
    EXPECT_EQ(seen[2], EncodeBase64("alice"));
    EXPECT_EQ(seen[3], EncodeBase64("s3cret-pw"));
    EXPECT_TRUE(Contains(seen, "MAIL FROM:<corvane@test.example>"));
    EXPECT_TRUE(Contains(seen, "RCPT TO:<ops@example.com>"));
    EXPECT_EQ(seen.back(), "QUIT");
}

// A server that echoes the credentials back in its 535 reply must not make them appear in the
// result text, whether in plain form, in base64 or in the form the client sent.
TEST(SmtpScripted, RefusedLoginNeverShowsThePassword) {
    const std::string password = "hunter2-xyz";
    std::vector<std::string> seen;
    ScriptedServer server([&](ScriptedServer::Conn& c) {
        Greet(c, EhloWithAuth("PLAIN"), &seen);
        std::string line;
        c.ReadLine(&line);
        seen.push_back(line);
        // A careless server that repeats what it got.
        c.Write("535 bad credentials " + line.substr(11) + " " + password + "\r\n");
        c.ServeRest(&seen);
    });
    auto s = LocalSettings(server.port());
    s.user = "alice";
    s.password = password;
    auto result = SendMail(s, "ops@example.com", "subj", "body");
    EXPECT_FALSE(result.delivered);
    EXPECT_NE(result.text.find("535"), std::string::npos) << result.text;
    EXPECT_EQ(result.text.find(password), std::string::npos) << result.text;
    EXPECT_EQ(result.text.find(EncodeBase64(password)), std::string::npos) << result.text;
    EXPECT_EQ(result.text.find(seen.at(1).substr(11)), std::string::npos) << result.text;
    // After refused authentication the client goes straight to QUIT without any envelope.
    EXPECT_FALSE(Contains(seen, "MAIL FROM"));
    EXPECT_EQ(seen.back(), "QUIT");
}

TEST(SmtpScripted, AuthOfferedButNoCredentials) {
    // Each pair leaves one of the two fields empty; either way the client must stop before sending
    // AUTH.
    for (auto [user, password] : {std::pair{"", "pw"}, std::pair{"alice", ""}}) {
        std::vector<std::string> seen;
        ScriptedServer server([&](ScriptedServer::Conn& c) {
            Greet(c, EhloWithAuth("LOGIN"), &seen);
            c.ServeRest(&seen);
        });
        auto s = LocalSettings(server.port());
        s.user = user;
        s.password = password;
        auto result = SendMail(s, "ops@example.com", "subj", "body");
        EXPECT_FALSE(result.delivered);
        EXPECT_NE(result.text.find("no user name or password"), std::string::npos) << result.text;
        // Only EHLO and QUIT: no AUTH command was tried.
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1], "QUIT");
    }
}

// The challenge and the expected response are fixed strings, so the client's CRAM-MD5 answer for
// this user and password is checked byte for byte; any other answer gets 535 and the delivery
// fails.
TEST(SmtpScripted, CramMd5Rfc2195Dialogue) {
    std::vector<std::string> seen;
    ScriptedServer server([&](ScriptedServer::Conn& c) {
        Greet(c, EhloWithAuth("CRAM-MD5"), &seen);
        std::string line;
        c.ReadLine(&line);
        seen.push_back(line);
        c.Write("334 " + EncodeBase64("<1896.697170952@postoffice.reston.mci.net>") + "\r\n");
        c.ReadLine(&line);
        seen.push_back(line);
        c.Write(line == "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw" ? "235 ok\r\n"
                                                                           : "535 no\r\n");
        c.ServeRest(&seen);
    });
    auto s = LocalSettings(server.port());
    s.user = "tim";
    s.password = "tanstaaftanstaaf";
    auto result = SendMail(s, "ops@example.com", "subj", "body");
    EXPECT_TRUE(result.delivered) << result.text;
    EXPECT_EQ(seen.at(1), "AUTH CRAM-MD5");
}

// The server cannot check DIGEST-MD5 itself, so it keeps the client's raw response, and the
// embedded python3 script recomputes it from the user, the password and the fields in that
// response.
TEST(SmtpScripted, DigestMd5WithAndWithoutRealm) {
    // python3 hashlib recomputes the response from the fields the client sent.
    const std::string check =
        "import base64,hashlib,re,sys\n"
        "t=base64.b64decode(sys.argv[1]).decode()\n"
        "f=dict((m.group(1),m.group(2) or m.group(3)) for m in "
        "re.finditer(r\"([a-z-]+)=(?:\\\"([^\\\"]*)\\\"|([^,]*))\",t))\n"
        "h=lambda b: hashlib.md5(b).hexdigest()\n"
        "a1=hashlib.md5((sys.argv[2]+\":\"+f.get(\"realm\",\"\")+\":\"+sys.argv[3]).encode())."
        "digest()"
        "+(\":\"+f[\"nonce\"]+\":\"+f[\"cnonce\"]).encode()\n"
        "ha2=h((\"AUTHENTICATE:\"+f[\"digest-uri\"]).encode())\n"
        "r=h(\":\".join([h(a1),f[\"nonce\"],f[\"nc\"],f[\"cnonce\"],f[\"qop\"],ha2]).encode())\n"
        "print(\"ok\" if r==f[\"response\"] and f[\"digest-uri\"]==\"smtp/127.0.0.1\" else \"bad "
        "\"+t)\n";
    // Runs once with no realm in the challenge and once with one; the response must carry realm=
    // only in the second run.
    for (std::string realm : {"", "test.example"}) {
        std::vector<std::string> seen;
        std::string response;
        ScriptedServer server([&](ScriptedServer::Conn& c) {
            Greet(c, EhloWithAuth("DIGEST-MD5"), &seen);
            std::string line;
            c.ReadLine(&line);
            seen.push_back(line);
            // The realm field is prepended only when it is set; nonce and qop are fixed, so the
            // check depends only on what the client computed.
            std::string challenge = (realm.empty() ? "" : "realm=\"" + realm + "\",") +
                                    "nonce=\"OA6MG9tEQGm2hh\",qop=\"auth\",charset=utf-8,"
                                    "algorithm=md5-sess";
            c.Write("334 " + EncodeBase64(challenge) + "\r\n");
            // Stored apart from seen, so seen keeps the order EHLO, AUTH line, then the bracketed
            // reply to rspauth.
            c.ReadLine(&response);
            // A second challenge carrying rspauth; the client must answer it before the server
            // sends 235.
            c.Write("334 " + EncodeBase64("rspauth=0") + "\r\n");
            c.ReadLine(&line);
            // Brackets make an empty answer visible: a seen[2] of "[]" means the client replied
            // with an empty line.
            seen.push_back("[" + line + "]");
            c.Write("235 ok\r\n");
            c.ServeRest(&seen);
        });
        auto s = LocalSettings(server.port());
        s.user = "chris";
        s.password = "secret:with:colons";
        auto result = SendMail(s, "ops@example.com", "subj", "body");
        EXPECT_TRUE(result.delivered) << result.text;
        EXPECT_EQ(seen.at(1), "AUTH DIGEST-MD5");
        EXPECT_EQ(seen.at(2), "[]");
        // The colons in the password are hashed as they stand, although the same character
        // separates the hashed fields.
        EXPECT_EQ(Python(check, {response, "chris", "secret:with:colons"}), "ok");
        std::string decoded = DecodeBase64(response);
        EXPECT_EQ(decoded.find("realm=") != std::string::npos, !realm.empty()) << decoded;
    }
}

// Every reply arrives in several sends 40 ms apart, cut inside words and between CR and LF, so the
// client must keep gathering reads until the final line of each multi-line reply.
TEST(SmtpScripted, ReplySplitOverSeveralReads) {
    std::vector<std::string> seen;
    ScriptedServer server([&](ScriptedServer::Conn& c) {
        auto drip = [&](std::initializer_list<const char*> pieces) {
            for (const char* p : pieces) {
                c.Write(p);
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
        };
        drip({"220-test.exa", "mple\r\n220-second line\r", "\n220 ready\r\n"});
        std::string line;
        c.ReadLine(&line);
        seen.push_back(line);
        drip({"250-test\r\n250-AUTH LO", "GIN\r\n250-SIZE 1000\r\n", "250 HELP\r\n"});
        c.ReadLine(&line);
        seen.push_back(line);
        drip({"334 VXNlcm5h", "bWU6\r\n"});
        c.ReadLine(&line);
        drip({"334 UGFzc3dvcmQ6\r\n"});
        c.ReadLine(&line);
        // 235 is preceded by a continuation line, so authentication succeeds only once the final
        // line is read.
        drip({"235-almost\r\n", "235 ok\r\n"});
        c.ServeRest(&seen);
    });
    auto s = LocalSettings(server.port());
    s.user = "alice";
    s.password = "pw";
    auto result = SendMail(s, "ops@example.com", "subj", "body");
    EXPECT_TRUE(result.delivered) << result.text;
    EXPECT_EQ(seen.at(1), "AUTH LOGIN");
}

// The greeting comes 5.5 s after connect, past the client's greeting wait. With no security set,
// the client gives up with "no greeting" instead of starting TLS.
TEST(SmtpScripted, GreetingAfterFiveSecondsWithoutSecurity) {
    std::vector<std::string> seen;
    ScriptedServer server([&](ScriptedServer::Conn& c) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5500));
        c.Write("220 late\r\n");
        c.ServeRest(&seen);
    });
    auto result = SendMail(LocalSettings(server.port()), "ops@example.com", "s", "b");
    EXPECT_FALSE(result.delivered);
    EXPECT_NE(result.text.find("no greeting"), std::string::npos) << result.text;
    EXPECT_TRUE(seen.empty());  // nothing was sent, not even QUIT
}

TEST(SmtpScripted, SilentOrEndlessServerIsCutOff) {
    for (bool endless : {false, true}) {
        // Tells the script's loop to end; the server's destructor joins its thread, which would
        // otherwise never leave the script.
        std::atomic<bool> done{false};
        ScriptedServer server([&](ScriptedServer::Conn& c) {
            c.Write("220 hi\r\n");
            std::string line;
            c.ReadLine(&line);
            // Continuation lines without end, or nothing at all, until the client gives up.
            while (!done) {
                // In the endless run the server floods 250- continuation lines that never form a
                // final reply; otherwise it stays silent. Either way the one-second timeout must
                // fire.
                if (endless) c.Write("250-more and more and more\r\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(endless ? 1 : 20));
            }
        });
        auto s = LocalSettings(server.port());
        s.timeout = std::chrono::seconds(1);
        auto result = SendMail(s, "ops@example.com", "s", "b");
        // Set right after SendMail returns, before the server goes out of scope and joins its
        // thread.
        done = true;
        EXPECT_FALSE(result.delivered);
        // The message names the timeout in seconds and the command that went unanswered.
        EXPECT_NE(result.text.find("no answer from the server within 1 seconds (EHLO)"),
                  std::string::npos)
            << result.text;
    }
}

// The client demands TLS but EHLO offers no STARTTLS, so it must quit before sending any
// credentials.
TEST(SmtpScripted, SecurityRequestedButNoStarttlsOffered) {
    std::vector<std::string> seen;
    ScriptedServer server([&](ScriptedServer::Conn& c) {
        Greet(c, EhloWithAuth("LOGIN"), &seen);
        c.ServeRest(&seen);
    });
    auto s = LocalSettings(server.port());
    s.security = "TLS";
    s.user = "alice";
    s.password = "pw";
    auto result = SendMail(s, "ops@example.com", "s", "b");
    EXPECT_FALSE(result.delivered);
    EXPECT_NE(result.text.find("STARTTLS"), std::string::npos) << result.text;
    // EHLO and QUIT only: neither AUTH nor STARTTLS was sent.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], "QUIT");
}

// Each case refuses one envelope command with 550. The result text must name that step and quote
// the server's reply, and the client must still end with QUIT.
TEST(SmtpScripted, RefusalsAtEachEnvelopeStep) {
    struct Case {
        const char* refusedCommand;
        const char* step;
    } cases[] = {{"MAIL", "MAIL FROM"}, {"RCPT", "RCPT TO"}, {"DATA", "DATA"}};
    for (const auto& k : cases) {
        std::vector<std::string> seen;
        ScriptedServer server([&](ScriptedServer::Conn& c) {
            Greet(c, "250 test.example\r\n", &seen);
            std::string line;
            while (c.ReadLine(&line)) {
                seen.push_back(line);
                if (line == "QUIT") {
                    c.Write("221 bye\r\n");
                    break;
                }
                // Lines starting with the refused command get 550 and all others 250; each case
                // stops at or before DATA, so no 354 is needed.
                c.Write(line.rfind(k.refusedCommand, 0) == 0 ? "550 5.7.1 refused here\r\n"
                                                             : "250 OK\r\n");
            }
        });
        auto result = SendMail(LocalSettings(server.port()), "ops@example.com", "s", "b");
        EXPECT_FALSE(result.delivered);
        EXPECT_NE(result.text.find(std::string("refused ") + k.step + ": 550 5.7.1 refused here"),
                  std::string::npos)
            << result.text;
        EXPECT_EQ(seen.back(), "QUIT");
    }
    // An empty sender sends no envelope at all.
    std::vector<std::string> seen;
    ScriptedServer server([&](ScriptedServer::Conn& c) {
        Greet(c, "250 test.example\r\n", &seen);
        c.ServeRest(&seen);
    });
    auto s = LocalSettings(server.port());
    s.sender = "";
    auto result = SendMail(s, "ops@example.com", "s", "b");
    EXPECT_FALSE(result.delivered);
    // EHLO then QUIT: no MAIL FROM went out.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.back(), "QUIT");
}

// Covers failures before any dialogue: nothing listening, a bad port string and an empty server
// name.
TEST(SmtpScripted, UnreachableOrMisconfiguredServer) {
    int closedPort;
    {
        // The server is destroyed at the end of this block, closing its listening socket, so its
        // port is left with no listener.
        ScriptedServer gone([](ScriptedServer::Conn&) {});
        closedPort = gone.port();
    }
    auto s = LocalSettings(closedPort);
    auto result = SendMail(s, "ops@example.com", "s", "b");
    EXPECT_FALSE(result.delivered);
    EXPECT_NE(result.text.find("cannot connect"), std::string::npos) << result.text;
    s.port = "25x";
    EXPECT_NE(SendMail(s, "a@b", "s", "b").text.find("not a number"), std::string::npos);
    // 70000 is above the largest TCP port, 65535, and gets the same message as a non-numeric port.
    s.port = "70000";
    EXPECT_NE(SendMail(s, "a@b", "s", "b").text.find("not a number"), std::string::npos);
    // The port still holds 70000 here, yet the text must mention the missing server.
    s.server = "";
    EXPECT_NE(SendMail(s, "a@b", "s", "b").text.find("no SMTP server"), std::string::npos);
}
