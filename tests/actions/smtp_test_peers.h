#pragma once

// Real peers for the mail tests: an aiosmtpd server process, an openssl
// s_server process, a scripted server thread, and a test CA made by openssl.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "actions/smtp_client.h"
#include "support/certificates.h"
#include "support/files.h"
#include "support/process.h"
#include "support/wait.h"

namespace corvane::mailtest {

using testing::PipedProcess;
using testing::ReadFile;
using testing::TempDir;
using testing::WaitFor;

// Runs a command line through /bin/sh; true on exit status 0.
bool Shell(const std::string& command);

// The test program's CA set (support/certificates.h) as the mail tests use
// it: "good" names localhost and 127.0.0.1, "wrong" is from the same CA for
// another name, "strangerCa" is a CA that issued neither. The CA file is put
// into SSL_CERT_FILE, the way an administrator points OpenSSL at a private CA.
struct TestPki {
    std::string caFile, goodCert, goodKey, wrongCert, wrongKey, strangerCa;
    static const TestPki& Get();
};

struct ReceivedMail {
    std::map<std::string, std::string> meta;  // from, to, tls, login, port
    std::string content;
};

// The aiosmtpd server of tests/actions/data/smtp_server.py.
class AiosmtpdServer {
public:
    struct Options {
        bool starttls = false;
        std::string user, password;
        std::vector<std::string> exclude{};  // mechanisms not offered
    };
    explicit AiosmtpdServer(const Options& options);
    int port() const { return port_; }
    std::vector<ReceivedMail> Mails() const;
    bool WaitForMails(size_t count, int milliseconds) const;

private:
    TempDir mailbox_{"corvane-mail"};
    std::unique_ptr<testing::PipedProcess> process_;
    int port_ = 0;
};

// A server whose every line is written by the test. One connection at a time;
// the script gets the connection and the transcript records what the client sent.
class ScriptedServer {
public:
    class Conn {
    public:
        explicit Conn(int fd) : fd_(fd) {}
        // One line without its CR LF; false when the client closed or went silent.
        bool ReadLine(std::string* line, int milliseconds = 10000);
        void Write(const std::string& text);
        // Reads command lines until QUIT or close, answering each with `reply`
        // and the message after DATA with 250.
        void ServeRest(std::vector<std::string>* seen);

    private:
        int fd_;
        std::string pending_;
    };
    using Script = std::function<void(Conn&)>;

    explicit ScriptedServer(Script script);
    ~ScriptedServer();
    int port() const { return port_; }
    int connections() const { return connections_.load(); }

private:
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Settings for a local server on a port, short timeouts so failures come fast.
smtp::SmtpSettings LocalSettings(int port);

// Lines of an .eml file's header block, name to value.
std::map<std::string, std::string> HeaderFields(const std::string& content);
// The body of an .eml file (after the empty line).
std::string BodyOf(const std::string& content);

}  // namespace corvane::mailtest
