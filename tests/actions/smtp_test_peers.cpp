/*
 * Supplies the live peers and helpers the SMTP tests talk to. TestPki builds its paths once from
 * the shared test certificates and exports the CA through SSL_CERT_FILE. AiosmtpdServer starts a
 * python3 script, learns its port from the first line the script prints, and reads delivered mail
 * back from .meta/.eml pairs in a temporary mailbox. ScriptedServer runs one thread that accepts
 * loopback connections one after another and hands each, wrapped in a Conn with its own line
 * buffer, to the test's script; its destructor stops and joins that thread. The remaining
 * functions build local settings and split a received message into header fields and body.
 */
#include "smtp_test_peers.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/net.h"

namespace corvane::mailtest {

bool Shell(const std::string& command) {
    // std::system returns the shell's wait status, which is 0 only on a normal exit with status 0.
    return std::system(command.c_str()) == 0;
}

const TestPki& TestPki::Get() {
    // A function-local static, built once on the first call; if the lambda throws, a later call
    // runs it again.
    static const TestPki pki = [] {
        const testing::TestCertificates& certs = testing::TestCertificates::Shared();
        if (!certs.ok()) throw std::runtime_error("making the test CA failed: " + certs.Log());
        TestPki p;
        p.caFile = certs.Path("ca.pem");
        p.goodCert = certs.Path("server.pem");
        p.goodKey = certs.Path("server.key");
        p.wrongCert = certs.Path("client.pem");
        p.wrongKey = certs.Path("client.key");
        p.strangerCa = certs.Path("stranger-ca.pem");
        // Overwrites any inherited SSL_CERT_FILE, so OpenSSL in this process and in child
        // processes started afterwards uses the test CA.
        setenv("SSL_CERT_FILE", p.caFile.c_str(), 1);
        return p;
    }();
    return pki;
}

AiosmtpdServer::AiosmtpdServer(const Options& o) {
    std::vector<std::string> argv = {"/usr/bin/python3", CORVANE_TEST_DATA "/smtp_server.py",
                                     "--mailbox", mailbox_.path()};
    if (o.starttls) {
        const TestPki& pki = TestPki::Get();
        argv.insert(argv.end(), {"--cert", pki.goodCert, "--key", pki.goodKey});
    }
    if (!o.user.empty()) argv.insert(argv.end(), {"--user", o.user, "--password", o.password});
    for (const auto& m : o.exclude) argv.insert(argv.end(), {"--exclude", m});
    process_ = std::make_unique<PipedProcess>(argv);
    std::string line;
    // The script's first output line must be the port it listens on; it gets 20 s to print it.
    if (!process_->ReadLine(&line, 20000)) throw std::runtime_error("aiosmtpd did not start");
    port_ = std::stoi(line);
}

std::vector<ReceivedMail> AiosmtpdServer::Mails() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(mailbox_.path().c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            // Each mail is a .meta/.eml pair keyed by the name without ".meta"; names of 5
            // characters or fewer are skipped.
            if (n.size() > 5 && n.substr(n.size() - 5) == ".meta")
                names.push_back(n.substr(0, n.size() - 5));
        }
        closedir(d);
    }
    // readdir order is unspecified; sorting makes the mail order follow the file names.
    std::sort(names.begin(), names.end());
    std::vector<ReceivedMail> out;
    for (const auto& n : names) {
        ReceivedMail m;
        std::istringstream meta(ReadFile(mailbox_ / (n + ".meta")));
        for (std::string line; std::getline(meta, line);) {
            size_t sp = line.find(' ');
            // Each meta line is split at its first space into key and value; a line without a
            // space gives a key with an empty value.
            m.meta[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
        }
        m.content = ReadFile(mailbox_ / (n + ".eml"));
        out.push_back(std::move(m));
    }
    return out;
}

bool AiosmtpdServer::WaitForMails(size_t count, int milliseconds) const {
    // Re-reads the whole mailbox on every poll until at least count mails exist or the time runs
    // out.
    return WaitFor([&] { return Mails().size() >= count; },
                   std::chrono::milliseconds(milliseconds));
}

bool ScriptedServer::Conn::ReadLine(std::string* line, int milliseconds) {
    for (;;) {
        // pending_ keeps the bytes received after the last returned line, so one recv carrying
        // several lines serves several calls.
        size_t nl = pending_.find("\r\n");
        if (nl != std::string::npos) {
            *line = pending_.substr(0, nl);
            pending_.erase(0, nl + 2);
            return true;
        }
        pollfd p{fd_, POLLIN, 0};
        // A timeout or a poll error both return false; bytes already buffered without a CR LF stay
        // in pending_.
        if (poll(&p, 1, milliseconds) <= 0) return false;
        char buf[4096];
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return false;
        pending_.append(buf, static_cast<size_t>(n));
    }
}

void ScriptedServer::Conn::Write(const std::string& text) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE; the
    // result is ignored.
    ssize_t n = send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
    (void)n;
}

void ScriptedServer::Conn::ServeRest(std::vector<std::string>* seen) {
    std::string line;
    while (ReadLine(&line)) {
        if (seen) seen->push_back(line);
        if (line == "QUIT") {
            Write("221 bye\r\n");
            return;
        }
        if (line == "DATA") {
            Write("354 go ahead\r\n");
            // Swallows the message up to the lone dot line without recording it.
            while (ReadLine(&line) && line != ".") {
            }
            Write("250 queued\r\n");
            continue;
        }
        Write("250 OK\r\n");
    }
}

ScriptedServer::ScriptedServer(Script script) {
    listenFd_ = corvane::testing::ListenOnLoopback(8, port_);
    if (listenFd_ < 0) throw std::runtime_error("listen failed");
    thread_ = std::thread([this, script = std::move(script)] {
        while (!stop_) {
            pollfd p{listenFd_, POLLIN, 0};
            // The 50 ms poll lets the loop see stop_ between connections; a script that is still
            // running is not interrupted.
            if (poll(&p, 1, 50) <= 0) continue;
            int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++connections_;
            Conn conn(fd);
            // The script runs on this thread, so a second client waits in the backlog until the
            // script returns; its socket is closed afterwards.
            script(conn);
            close(fd);
        }
    });
}

ScriptedServer::~ScriptedServer() {
    // stop_ is set first so the loop ends, then the thread is joined before the socket it polls is
    // closed.
    stop_ = true;
    thread_.join();
    close(listenFd_);
}

smtp::SmtpSettings LocalSettings(int port) {
    smtp::SmtpSettings s;
    s.server = "127.0.0.1";
    s.port = std::to_string(port);
    s.sender = "corvane@test.example";
    s.timeout = std::chrono::seconds(10);
    return s;
}

std::map<std::string, std::string> HeaderFields(const std::string& content) {
    std::map<std::string, std::string> out;
    std::istringstream in(content);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The first empty line ends the header block; lines without a colon are skipped.
        if (line.empty()) break;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);
        // A repeated field name keeps only its last value.
        out[line.substr(0, colon)] = value;
    }
    return out;
}

std::string BodyOf(const std::string& content) {
    // The body starts after the first blank line; with none, the body is empty.
    size_t at = content.find("\r\n\r\n");
    return at == std::string::npos ? "" : content.substr(at + 4);
}

}  // namespace corvane::mailtest
