/*
 * Runs rsyslogd as a child process of a test. The constructor writes a receiver config whose
 * inputs all end in one omfile action, writing "%pri% %hostname% %msg%" lines to received.txt.
 * RelpSender writes a config that tails a file with imfile and sends it on through omrelp. Each
 * instance keeps rsyslog.conf, the work folder for saved queues, rsyslog.pid and rsyslog.err under
 * its own folder. Start may follow Stop or Kill and reuses the same config and work folder.
 * Received reads the file as it is at the call, so tests poll it.
 */
#include "forward/rsyslog_peer.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "support/files.h"
#include "support/process.h"

namespace corvane::testing {

// A port of 0 picks a free TCP port here. The config is written at once, so port() stays fixed
// across restarts.
Rsyslog::Rsyslog(Input input, const std::string& dir, int port)
    : dir_(dir), port_(port ? port : FreeTcpPort()) {
    std::filesystem::create_directories(dir_ + "/work");
    config_ = dir_ + "/rsyslog.conf";
    output_ = dir_ + "/received.txt";
    std::string conf = "global(workDirectory=\"" + dir_ + "/work\"";
    // For TLS, the global netstream defaults name the shared CA, server certificate and key. imtcp
    // then runs the ossl driver in mode 1 with authMode anon, so the tier asks for no client
    // certificate.
    if (input == Input::Tls) {
        const auto& pki = TestCertificates::Shared();
        conf += " defaultNetstreamDriver=\"ossl\" defaultNetstreamDriverCAFile=\"" +
                pki.Path("ca.pem") + "\" defaultNetstreamDriverCertFile=\"" +
                pki.Path("server.pem") + "\" defaultNetstreamDriverKeyFile=\"" +
                pki.Path("server.key") + "\"";
    }
    conf += ")\n";
    const std::string port_text = std::to_string(port_);
    switch (input) {
        case Input::Tcp:
            conf += "module(load=\"imptcp\")\ninput(type=\"imptcp\" address=\"127.0.0.1\" port=\"" +
                    port_text + "\")\n";
            break;
        case Input::Tls:
            conf +=
                "module(load=\"imtcp\" streamDriver.name=\"ossl\" streamDriver.mode=\"1\" "
                "streamDriver.authMode=\"anon\")\ninput(type=\"imtcp\" address=\"127.0.0.1\" "
                "port=\"" +
                port_text + "\")\n";
            break;
        case Input::Relp:
            conf += "module(load=\"imrelp\")\ninput(type=\"imrelp\" address=\"127.0.0.1\" port=\"" +
                    port_text + "\")\n";
            break;
    }
    conf +=
        "template(name=\"line\" type=\"string\" string=\"%pri% %hostname% %msg%\\n\")\n"
        "action(type=\"omfile\" file=\"" +
        output_ + "\" template=\"line\")\n";
    std::ofstream(config_) << conf;
}

// Built through the private default constructor, so output_ stays empty. listens_ is false, so
// Start doesn't wait for a port, since the sender connects out to port instead.
Rsyslog Rsyslog::RelpSender(const std::string& dir, int port, const std::string& inputFile) {
    Rsyslog r;
    r.dir_ = dir;
    r.port_ = port;
    r.listens_ = false;
    std::filesystem::create_directories(dir + "/work");
    r.config_ = dir + "/rsyslog.conf";
    // resumeRetryCount -1 with a one-second interval keeps retrying while the receiver is down
    // instead of giving up on the action.
    std::ofstream(r.config_)
        << "global(workDirectory=\"" << dir
        << "/work\")\n"
        // Nothing read may be lost on a stop: both queues are saved to disk,
        // and the action's is large enough that reading never waits for it.
        << "main_queue(queue.filename=\"mainq\" queue.saveOnShutdown=\"on\")\n"
        << "module(load=\"imfile\" pollingInterval=\"1\")\n"
        << "input(type=\"imfile\" file=\"" << inputFile << "\" tag=\"sender:\" severity=\"err\" "
        << "facility=\"local3\")\n"
        << "module(load=\"omrelp\")\n"
        << "action(type=\"omrelp\" target=\"127.0.0.1\" port=\"" << port << "\" "
        << "queue.type=\"LinkedList\" queue.size=\"1000000\" queue.filename=\"relpq\" "
        << "queue.saveOnShutdown=\"on\" "
        << "action.resumeRetryCount=\"-1\" action.resumeInterval=\"1\")\n";
    return r;
}

bool Rsyslog::Start() {
    // A child with a pid above 0 makes Start return true without spawning a second rsyslogd.
    if (process_.pid() > 0) return true;
    const std::string pidFile = dir_ + "/rsyslog.pid";
    std::filesystem::remove(pidFile);
    // -n keeps rsyslogd in the foreground, so the child is rsyslogd itself. Its output is appended
    // to rsyslog.err with stderr merged in, which is what Log returns.
    if (!process_.Start({.argv = {"/usr/sbin/rsyslogd", "-n", "-f", config_, "-i", pidFile},
                         .stdoutPath = dir_ + "/rsyslog.err",
                         .appendOutput = true,
                         .stderrToStdout = true})) {
        return false;
    }
    if (!listens_) return true;
    // A receiver polls for up to 20 seconds for its port to accept TCP. An early exit of the child
    // returns false at once instead of waiting out the deadline.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        if (TcpListening(port_)) return true;
        if (process_.Exited()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void Rsyslog::Stop() {
    process_.Stop(std::chrono::seconds(20));
}

void Rsyslog::Kill() {
    process_.Kill();
}

// Only newline-terminated lines count. Text after the last newline is left for a later call, so a
// half-written line is never returned.
std::vector<std::string> Rsyslog::Received() const {
    std::vector<std::string> lines;
    const std::string text = ReadFile(output_);
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) break;  // a line still being written
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string Rsyslog::Log() const {
    return ReadFile(dir_ + "/rsyslog.err");
}

}  // namespace corvane::testing
