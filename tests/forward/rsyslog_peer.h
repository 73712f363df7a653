#pragma once

// rsyslog as a real peer: a receiving tier (imptcp, imtcp with the ossl
// driver, imrelp) that writes every message it gets to a file, or a sender
// (omrelp). Each instance runs in the foreground with its own config, work
// folder and pid file, on free ports.
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/certificates.h"
#include "support/net.h"
#include "support/process.h"

namespace corvane::testing {

class Rsyslog {
public:
    enum class Input { Tcp, Tls, Relp };
    // A receiving tier on `port` (0: a free one) that appends "HOST MSG" of
    // everything it takes, one per line, to its output file.
    Rsyslog(Input input, const std::string& dir, int port = 0);
    // A sender: every line appended to `inputFile` goes to 127.0.0.1:port
    // over RELP (omrelp with a queue saved on shutdown in its work folder).
    static Rsyslog RelpSender(const std::string& dir, int port, const std::string& inputFile);
    Rsyslog(Rsyslog&& other) noexcept = default;
    ~Rsyslog() { Stop(); }

    bool Start();  // true when it runs (and, for receivers, listens)
    void Stop();   // SIGTERM, waits
    void Kill();   // SIGKILL, as a crash
    int port() const { return port_; }
    // Complete lines of the output file.
    std::vector<std::string> Received() const;
    std::string Log() const;  // its stdout and stderr

private:
    Rsyslog() = default;
    std::string dir_, config_, output_;
    int port_ = 0;
    bool listens_ = true;
    ChildProcess process_;
};

}  // namespace corvane::testing
