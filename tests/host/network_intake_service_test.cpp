// build/corvane /service with UDP, TCP and TLS listeners from corvane.toml,
// fed by the senders administrators use: logger over UDP (IPv4 and IPv6) and
// TCP, and rsyslog forwarding over TLS.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "engine/event_record.h"
#include "engine/log_line.h"
#include "engine/log_store.h"
#include "engine/process_test_util.h"
#include "engine/stream_test_util.h"
#include "host_test_util.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Reads into a zeroed 256-byte buffer and passes one byte less than its size, so the name stays
// NUL-terminated even when gethostname truncates it; logger puts this name in each message's
// header, which is why every expected stored message starts with it.
std::string HostName() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

// rsyslog in the foreground with its own files: takes datagrams on
// `udpPort` and forwards them over TLS to 127.0.0.1:`tlsPort`.
class RsyslogTlsForwarder {
public:
    // Builds an rsyslog.conf in its own temporary folder, then runs rsyslogd in the foreground
    // (-n) with its own pid file; the TLS peer is checked by name against "localhost", so the
    // server certificate from TestCertificates must carry that name.
    RsyslogTlsForwarder(const TestCertificates& certs, int udpPort, int tlsPort) {
        const std::string d = dir_.path();
        std::ofstream(d + "/rsyslog.conf")
            << "global(workDirectory=\"" << d << "\" defaultNetstreamDriver=\"ossl\"\n"
            << "       defaultNetstreamDriverCAFile=\"" << certs.Path("ca.pem") << "\")\n"
            << "module(load=\"imudp\")\n"
            << "input(type=\"imudp\" address=\"127.0.0.1\" port=\"" << udpPort << "\")\n"
            << "action(type=\"omfwd\" target=\"127.0.0.1\" port=\"" << tlsPort
            << "\" protocol=\"tcp\"\n"
            << "       streamDriver=\"ossl\" streamDriverMode=\"1\"\n"
            << "       streamDriverAuthMode=\"x509/name\" "
               "streamDriverPermittedPeers=\"localhost\"\n"
            << "       template=\"RSYSLOG_SyslogProtocol23Format\")\n";
        const std::vector<std::string> args = {"rsyslogd",          "-n", "-f",
                                               d + "/rsyslog.conf", "-i", d + "/rsyslog.pid"};
        // Both output streams go to rsyslog.log so Log() can show why forwarding failed.
        process_.Start({.argv = args, .stdoutPath = d + "/rsyslog.log", .stderrToStdout = true});
    }
    // Stopping in the destructor ends rsyslogd even when an assertion leaves the test early.
    ~RsyslogTlsForwarder() { process_.Stop(); }
    // A pid only shows that the process started, not that it listens; the test waits for the UDP
    // port separately.
    bool running() const { return process_.pid() > 0; }
    std::string Log() const { return ReadFile(dir_.path() + "/rsyslog.log"); }

private:
    TempDir dir_;
    ChildProcess process_;
};

}  // namespace

TEST(NetworkIntakeService, LoggerAndRsyslogOverUdpTcpIpv6AndTlsLandAsHostAppPidLines) {
    TestCertificates certs;
    ASSERT_TRUE(certs.ok()) << certs.Log();
    TempDir dir;
    const std::string data = dir.path() + "/data";
    ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
    const int udpPort = FreeUdpPort();
    const int tcpPort = FreeTcpPort();
    const int tlsPort = FreeTcpPort();
    std::ofstream(data + "/corvane.toml")
        << "[[listen]]\nprotocol = \"udp\"\naddress = \"::\"\nport = 514\n\n"
        << "[[listen]]\nprotocol = \"tcp\"\naddress = \"::\"\nport = " << tcpPort << "\n\n"
        << "[[listen]]\nprotocol = \"tls\"\naddress = \"127.0.0.1\"\nport = " << tlsPort
        << "\ncertificate = \"" << certs.Path("server.pem") << "\"\nkey = \""
        << certs.Path("server.key") << "\"\n";

    Program service = ServiceProgram(data, udpPort, dir.path() + "/stderr.txt");
    ASSERT_TRUE(service.Spawn());
    // Checking Exited stops the wait early when the service dies at start, and the next line then
    // prints its stderr.
    ASSERT_TRUE(WaitFor([&] { return UdpPortTaken(udpPort) || service.Exited(); }));
    ASSERT_FALSE(service.Exited()) << service.Stderr();
    // The TLS listener may open after the UDP one, so a plain TCP connect is retried until it is
    // accepted; the probe socket is closed at once.
    ASSERT_TRUE(WaitFor([&] {
        const int fd = ConnectTcp("127.0.0.1", tlsPort);
        if (fd >= 0) ::close(fd);
        return fd >= 0;
    }));

    const std::string log = dir.path() + "/logger.log";
    const std::string udp = std::to_string(udpPort), tcp = std::to_string(tcpPort);
    // logger writes RFC 5424 to a network server.
    EXPECT_TRUE(RunProgram({"logger", "-d", "-n", "127.0.0.1", "-P", udp, "-t", "app", "--id=101",
                            "-p", "local0.err", "over udp"},
                           log));
    // --octet-count sends each message with a length prefix, exercising the counted framing on the
    // TCP listener.
    EXPECT_TRUE(RunProgram({"logger", "--tcp", "--octet-count", "-n", "127.0.0.1", "-P", tcp, "-t",
                            "app", "--id=102", "over tcp"},
                           log));
    EXPECT_TRUE(
        RunProgram({"logger", "-n", "::1", "-P", udp, "-t", "app", "--id=103", "over ipv6"}, log));

    // rsyslogd takes plain UDP on a spare port and forwards over TLS, so the TLS listener is
    // tested against a real TLS sender.
    const int forwarderPort = FreeUdpPort();
    RsyslogTlsForwarder rsyslog(certs, forwarderPort, tlsPort);
    ASSERT_TRUE(rsyslog.running());
    // A datagram sent before rsyslogd binds its port would be lost without error, hence this wait.
    ASSERT_TRUE(WaitFor([&] { return UdpPortTaken(forwarderPort); })) << rsyslog.Log();
    EXPECT_TRUE(RunProgram({"logger", "-d", "-n", "127.0.0.1", "-P", std::to_string(forwarderPort),
                            "-t", "app", "--id=104", "over tls"},
                           log));

    const std::string host = HostName();
    // The stored message keeps the sender's host name, and the tag with --id appears as app[id].
    const std::vector<std::string> expected = {
        host + " app[101]: over udp", host + " app[102]: over tcp", host + " app[103]: over ipv6",
        host + " app[104]: over tls"};
    // Rereads every log file on each poll and accepts the expected messages in any order, since
    // four senders arrive by different paths.
    const auto all = [&] {
        const auto stored = StoredMessages(data);
        return std::all_of(expected.begin(), expected.end(), [&](const std::string& e) {
            return std::find(stored.begin(), stored.end(), e) != stored.end();
        });
    };
    EXPECT_TRUE(WaitFor(all, std::chrono::seconds(20)))
        << ReadAllLogs(data) << "\nlogger: " << ReadFile(log) << "\nrsyslog: " << rsyslog.Log()
        << "\nservice: " << service.Stderr();
    // The IPv6 sender is stored under its address, the PRI of RFC 5424 read.
    std::map<std::string, EventRecord> byMessage;
    logstore::ForEachLine(ReadAllLogs(data), [&](std::string_view line) {
        const EventRecord r = ParseLogLine(line);
        // Keyed by message text; a repeated message keeps the last record read.
        byMessage[r.message] = r;
    });
    EXPECT_EQ(byMessage[host + " app[103]: over ipv6"].host, "::1");
    EXPECT_EQ(byMessage[host + " app[102]: over tcp"].host, "127.0.0.1");
    // local0.err from the first logger call must come out decoded as facility Local0 and severity
    // Error.
    EXPECT_EQ(byMessage[host + " app[101]: over udp"].priority, "Local0.Error");

    service.Signal(SIGTERM);
    // WaitExit gives -1 if the service died from a signal and -2 if it still runs after ten
    // seconds, so only a clean SIGTERM shutdown yields 0.
    EXPECT_EQ(service.WaitExit(), 0) << service.Stderr();
}
