// The listeners of a running engine with real TCP and TLS connections: both
// framings, IPv6, bad and hostile senders, limits, deadlines, reloads.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "config/listen_spec.h"
#include "engine/event_record.h"
#include "engine/log_line.h"
#include "engine/log_store.h"
#include "engine/receiver.h"
#include "engine/relp_frame.h"
#include "engine/stream_test_util.h"
#include "platform/process_limits.h"
#include "support/result.h"

namespace corvane {
namespace {

using namespace corvane::testing;

// An engine with the listeners of `listen`, its notes kept for the test.
class IntakeEngine {
public:
    // Builds settings that hold only the given listeners and wires the engine's notes and listener
    // problems into members under mutex_. The one-second listener retry and the 50 ms pass bound
    // how long the tests wait on the engine. With start false the engine is built but not started,
    // so a test can call Start itself and read its error.
    explicit IntakeEngine(std::vector<ListenSpec> listen, bool start = true) {
        CCorvaneDoc doc;
        doc.toml.listen = std::move(listen);
        settings.Replace(doc);
        EngineContext context;
        context.dataFolder = dir.path();
        context.settings = &settings;
        context.listenerRetrySeconds = 1;
        context.idlePassMs = 50;
        // Called on the engine's thread, hence the lock.
        context.note = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            notes_.push_back(line);
        };
        // Each call replaces problems_ with the latest text; the first argument is not used.
        context.onListenersChanged = [this](const std::string&, const std::string& problems) {
            std::lock_guard lock(mutex_);
            problems_ = problems;
        };
        // Registering passes_ as a task makes every engine pass raise its count, which Reconfigure
        // waits on.
        context.tasks = {&passes_};
        engine = std::make_unique<CSyslogThread>(context);
        if (start) {
            started = Worked(engine->Start(), error);
            EXPECT_TRUE(started) << error;
        }
    }
    // One listener: `spec` on a free TCP port, changed by `tune` first.
    IntakeEngine(ListenSpec spec, const std::function<void(ListenSpec&)>& tune)
        : IntakeEngine({[&] {
              // Runs before the delegated constructor, so the engine starts with the chosen port
              // and with tune's changes; the port passed to ListenAt, such as 0, is overwritten
              // here.
              spec.port = FreeTcpPort();
              tune(spec);
              return spec;
          }()}) {}
    // The engine's thread writes into the notes below, so it ends first.
    ~IntakeEngine() { engine.reset(); }
    // Read back from the settings, so it is the port the engine was given, even when the spec was
    // built with 0.
    int port() const { return settings.Get()->toml.listen.at(0).port; }
    // Changes the listeners and waits until a whole pass of the engine has
    // begun after the change, so the engine has applied it.
    void Reconfigure(std::vector<ListenSpec> listen) {
        // A copy of the current document, so every setting but the listeners stays as it was.
        CCorvaneDoc doc = *settings.Get();
        doc.toml.listen = std::move(listen);
        settings.Replace(doc);
        // A pass already under way when Replace ran may have begun before the change; once the
        // count is two past this value, at least one pass has begun after it.
        const int seen = passes_.count;
        EXPECT_TRUE(WaitFor([&] { return passes_.count >= seen + 2; }));
    }
    // Every call reads and parses all log files in the folder again.
    std::vector<EventRecord> Stored() {
        std::vector<EventRecord> out;
        logstore::ForEachLine(ReadAllLogs(dir.path()),
                              [&](std::string_view line) { out.push_back(ParseLogLine(line)); });
        return out;
    }
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const auto& r : Stored()) out.push_back(r.message);
        return out;
    }
    // At least count lines, so extra lines do not keep the wait from ending.
    bool WaitStored(size_t count) {
        return WaitFor([&] { return CountLines(ReadAllLogs(dir.path())) >= count; });
    }
    // Waits for a note that holds every one of `parts`.
    bool WaitNote(std::initializer_list<std::string_view> parts) {
        return WaitFor([&] { return !FindNote(parts).empty(); });
    }
    // The first note that contains every part, or an empty string if none does.
    std::string FindNote(std::initializer_list<std::string_view> parts) {
        std::lock_guard lock(mutex_);
        for (const auto& n : notes_) {
            bool all = true;
            for (auto p : parts) all = all && n.find(p) != std::string::npos;
            if (all) return n;
        }
        return {};
    }
    std::string Notes() {
        std::lock_guard lock(mutex_);
        std::string all;
        for (const auto& n : notes_) all += n + "\n";
        return all;
    }
    std::string Problems() {
        std::lock_guard lock(mutex_);
        return problems_;
    }

    TempDir dir;
    SettingsStore settings;
    std::unique_ptr<CSyslogThread> engine;
    bool started = false;
    std::string error;

private:
    // The counter is atomic because the engine's thread raises it while the test's thread reads
    // it.
    struct PassCounter : IPassTask {
        void OnPass(int64_t, const CCorvaneDoc&, IMonitorSink&) override { ++count; }
        std::atomic<int> count{0};
    };
    PassCounter passes_;
    std::mutex mutex_;
    std::vector<std::string> notes_;
    std::string problems_;
};

// Octet counting: "<13>ok" becomes "6 <13>ok".
std::string Counted(std::string_view message) {
    return std::to_string(message.size()) + " " + std::string(message);
}

TEST(StreamIntake, BothFramingsFromManyConnectionsAndIPv6) {
    const int port = FreeTcpPort();
    IntakeEngine e({ListenAt(ListenProtocol::Tcp, "::", port)});
    ASSERT_TRUE(e.started);
    // Each connection sends its frames in pieces, interleaved with the others.
    const std::string a = Counted("<13>alpha one") + Counted("<13>alpha\ntwo");
    const std::string b = "<14>beta one\n<14>beta two\r\n";
    int fa = ConnectTcp("127.0.0.1", port), fb = ConnectTcp("::1", port);
    ASSERT_GE(fa, 0);
    ASSERT_GE(fb, 0);
    // Five-byte pieces taken in turn from the two connections, with a short pause, so frame ends
    // fall inside pieces and the connections' reads interleave.
    for (size_t i = 0; i < std::max(a.size(), b.size()); i += 5) {
        if (i < a.size()) SendAll(fa, a.substr(i, 5));
        if (i < b.size()) SendAll(fb, b.substr(i, 5));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(fa);
    ::close(fb);
    ASSERT_TRUE(e.WaitStored(4));
    std::map<std::string, std::string> hostOf;
    for (const auto& r : e.Stored()) hostOf[r.message] = r.host;
    // The IPv4 peer of the "::" listener is expected under its plain dotted address.
    EXPECT_EQ(hostOf, (std::map<std::string, std::string>{{"alpha one", "127.0.0.1"},
                                                          {"alpha two", "127.0.0.1"},
                                                          {"beta one", "::1"},
                                                          {"beta two", "::1"}}));
    // The listener is reported as protocol, bracketed address and port.
    EXPECT_EQ(e.engine->Listening(), "tcp [::]:" + std::to_string(port));
}

TEST(StreamIntake, BadSendersCostOnlyTheirOwnConnection) {
    IntakeEngine e(ListenAt(ListenProtocol::Tcp, "127.0.0.1", 0),
                   [](ListenSpec& s) { s.maxFrame = 1024; });
    ASSERT_TRUE(e.started);
    const int port = e.port();

    // A well-behaved sender stays open through everything below.
    const int good = ConnectTcp("127.0.0.1", port);
    ASSERT_TRUE(SendAll(good, Counted("<13>good before")));

    // A huge octet count is garbage: that connection closes, with a note.
    const int huge = ConnectTcp("127.0.0.1", port);
    // The frame before the garbage count is still stored, exactly once.
    SendAll(huge, Counted("<13>huge first") + "99999999999 <13>x");
    EXPECT_TRUE(PeerCloses(huge));
    ::close(huge);
    EXPECT_TRUE(e.WaitNote({"127.0.0.1", "closed: octet count 99999999999... is no frame length"}))
        << e.Notes();

    // A frame of 10 MB is cut at the limit and the rest skipped; the next
    // frame of that connection arrives whole; noted once.
    const int big = ConnectTcp("127.0.0.1", port);
    // 10 << 20 is 10485760 bytes of B after the four-byte PRI; both frames are cut to the
    // 1024-byte limit, and the line after them must arrive whole.
    std::string tenMb = "<13>" + std::string(10 << 20, 'B');
    ASSERT_TRUE(SendAll(big, Counted(tenMb) + Counted(tenMb) + "<13>after big\n"));
    ::close(big);

    // Half a frame, then the sender hangs up: the part is kept, with a note.
    const int half = ConnectTcp("127.0.0.1", port);
    // The count says 40, but far fewer bytes follow before the hang-up.
    SendAll(half, "40 <13>only half of it");
    ::close(half);

    // NUL and bytes that are no UTF-8 inside a frame, and a NUL as frame end.
    const int odd = ConnectTcp("127.0.0.1", port);
    // The length 20 keeps the NUL inside the string; the test expects "nulinside end" stored,
    // without the NUL and the two bytes that are no UTF-8. The second frame is ended by a NUL.
    SendAll(odd, Counted(std::string("<13>nul\0inside\xff\xfe end", 20)) + "<13>nul ended" +
                     std::string(1, '\0'));
    ::close(odd);

    ASSERT_TRUE(SendAll(good, "<13>good after\n"));
    ::close(good);

    // Waits for the last message of each connection, so every connection has been handled before
    // the counts are taken.
    ASSERT_TRUE(WaitFor([&] {
        const auto m = e.Messages();
        return std::find(m.begin(), m.end(), "good after") != m.end() &&
               std::find(m.begin(), m.end(), "after big") != m.end() &&
               std::find(m.begin(), m.end(), "only half of it") != m.end() &&
               std::find(m.begin(), m.end(), "nul ended") != m.end();
    })) << e.Notes();
    const auto messages = e.Messages();
    std::map<std::string, int> seen;
    for (const auto& m : messages) {
        // Messages that start with B can only come from the two cut frames.
        if (m.rfind("BBB", 0) == 0) {
            EXPECT_EQ(m, std::string(1020, 'B'));  // 1024 bytes of frame, less the PRI
            ++seen["cut"];
        } else {
            ++seen[m];
        }
    }
    EXPECT_EQ(seen, (std::map<std::string, int>{{"good before", 1},
                                                {"good after", 1},
                                                {"huge first", 1},
                                                {"cut", 2},
                                                {"after big", 1},
                                                {"only half of it", 1},
                                                {"nulinside end", 1},
                                                {"nul ended", 1}}))
        << e.Notes();
    EXPECT_TRUE(e.WaitNote({"longer than 1024 bytes", "noted once per connection"})) << e.Notes();
    // find and rfind agree only if the text occurs once in all notes, that is, one note for both
    // cut frames of that connection.
    EXPECT_EQ(e.Notes().find("longer than 1024"), e.Notes().rfind("longer than 1024"));
    EXPECT_TRUE(e.WaitNote({"bytes short of its last frame"})) << e.Notes();
}

TEST(StreamIntake, LimitsOnConnections) {
    IntakeEngine e(ListenAt(ListenProtocol::Tcp, "::", 0),
                   [](ListenSpec& s) { s.maxPerAddress = 2; });
    ASSERT_TRUE(e.started);
    const int port = e.port();
    const int one = ConnectTcp("127.0.0.1", port), two = ConnectTcp("127.0.0.1", port);
    ASSERT_TRUE(SendAll(one, "<13>one\n") && SendAll(two, "<13>two\n"));
    ASSERT_TRUE(e.WaitStored(2));
    const int three = ConnectTcp("127.0.0.1", port);
    // A third connection from the same address is closed by the engine while the first two are
    // still open.
    EXPECT_TRUE(PeerCloses(three));
    EXPECT_TRUE(e.WaitNote({"connection from 127.0.0.1 refused: 2 connections from this address"}))
        << e.Notes();
    // Another address is not held back by them.
    const int other = ConnectTcp("::1", port);
    ASSERT_TRUE(SendAll(other, "<13>other\n"));
    ASSERT_TRUE(e.WaitStored(3));
    for (int fd : {one, two, three, other}) ::close(fd);
}

TEST(StreamIntake, FiveThousandConnectionsAtOnce) {
    constexpr int kCount = 5000;
    // Both ends of every connection are in this process.
    if (platform::RaiseOpenFileLimit() < 2 * kCount + 100) GTEST_SKIP() << "too few descriptors";
    IntakeEngine e(ListenAt(ListenProtocol::Tcp, "127.0.0.1", 0),
                   [](ListenSpec& s) { s.maxPerAddress = 10000; });
    ASSERT_TRUE(e.started);
    const int port = e.port();
    std::vector<int> fds;
    // All connections are opened before any sends, so all 5000 are open at the same time.
    for (int i = 0; i < kCount; ++i) {
        const int fd = ConnectTcp("127.0.0.1", port);
        ASSERT_GE(fd, 0) << i;
        fds.push_back(fd);
    }
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(SendAll(fds[i], Counted("<13>from " + std::to_string(i))));
    }
    for (int fd : fds) ::close(fd);
    ASSERT_TRUE(e.WaitStored(kCount)) << e.Notes();
    std::set<std::string> distinct;
    for (const auto& m : e.Messages()) distinct.insert(m);
    // With at least 5000 lines stored and 5000 distinct messages, every connection's message
    // arrived.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kCount));
}

TEST(StreamIntake, IdleAndStalledConnectionsAreClosed) {
    IntakeEngine e(ListenAt(ListenProtocol::Tcp, "127.0.0.1", 0),
                   [](ListenSpec& s) { s.idleSeconds = 1; });
    ASSERT_TRUE(e.started);
    const int port = e.port();
    const int idle = ConnectTcp("127.0.0.1", port);
    const int stalled = ConnectTcp("127.0.0.1", port);
    // A line without its end; once the idle limit closes the connection, the open part is stored.
    ASSERT_TRUE(SendAll(stalled, "<13>stalled in the mid"));
    EXPECT_TRUE(PeerCloses(idle));
    EXPECT_TRUE(PeerCloses(stalled));
    EXPECT_TRUE(e.WaitNote({"closed: nothing came for 1 s (idle_timeout)"})) << e.Notes();
    ASSERT_TRUE(e.WaitStored(1));
    EXPECT_EQ(e.Messages(), std::vector<std::string>{"stalled in the mid"});
    ::close(idle);
    ::close(stalled);
}

class TlsIntake : public ::testing::Test {
protected:
    // One set of certificates for all tests of the suite, made before the first and deleted after
    // the last.
    static void SetUpTestSuite() { certs_ = new TestCertificates; }
    static void TearDownTestSuite() {
        delete certs_;
        certs_ = nullptr;
    }
    // Each test fails at once, with the log, if the certificates could not be made.
    void SetUp() override { ASSERT_TRUE(certs_->ok()) << certs_->Log(); }

    ListenSpec Tls(int port) {
        ListenSpec spec = ListenAt(ListenProtocol::Tls, "::", port);
        spec.certificate = certs_->Path("server.pem");
        spec.key = certs_->Path("server.key");
        return spec;
    }
    static TestCertificates* certs_;
};
TestCertificates* TlsIntake::certs_ = nullptr;

TEST_F(TlsIntake, MessagesOverTlsAndHostileClients) {
    IntakeEngine e(Tls(0), [](ListenSpec& s) {
        s.idleSeconds = 2;  // the handshake must finish within 2 s
    });
    ASSERT_TRUE(e.started);
    const int port = e.port();

    TlsClient good(*certs_, "::1", port);
    ASSERT_TRUE(good.connected()) << good.error();
    // The subject of the server certificate the client was shown.
    EXPECT_EQ(good.ServerSubject(), "/CN=localhost");
    ASSERT_TRUE(good.Send(Counted("<13>over tls") + "<13>second\n"));

    // Plain text on the TLS port: a note with the peer, only that connection closes.
    const int plain = ConnectTcp("127.0.0.1", port);
    SendAll(plain, "<13>plain text to a tls port\n");
    EXPECT_TRUE(PeerCloses(plain));
    ::close(plain);
    // The note names the listener, the peer and the reason.
    EXPECT_TRUE(e.WaitNote(
        {"tls [::]:" + std::to_string(port), "127.0.0.1", "closed: TLS handshake failed"}))
        << e.Notes();

    ASSERT_TRUE(good.Send("<13>still here\n"));
    ASSERT_TRUE(e.WaitStored(3)) << e.Notes();
    // The order in which they were sent, on the one good connection.
    EXPECT_EQ(e.Messages(), (std::vector<std::string>{"over tls", "second", "still here"}));

    // A client that never finishes its handshake.
    const int silent = ConnectTcp("127.0.0.1", port);
    EXPECT_TRUE(PeerCloses(silent));
    ::close(silent);
    EXPECT_TRUE(e.WaitNote({"the TLS handshake did not finish within 2 s"})) << e.Notes();
    // The first stored message came from the good client over ::1.
    EXPECT_EQ(e.Stored()[0].host, "::1");
}

TEST_F(TlsIntake, ClientCertificates) {
    const int port = FreeTcpPort();
    ListenSpec spec = Tls(port);
    spec.clientCertificates = ClientCertificates::Required;
    spec.ca = certs_->Path("ca.pem");
    IntakeEngine e({spec});
    ASSERT_TRUE(e.started);

    {
        TlsClient without(*certs_, "127.0.0.1", port);
        // The refusal shows either as a failed connect or as the server closing afterwards,
        // depending on when the client learns of it.
        EXPECT_TRUE(!without.connected() || without.ServerCloses());
    }
    EXPECT_TRUE(e.WaitNote({"127.0.0.1", "TLS handshake failed"})) << e.Notes();
    {
        // A client with the "stranger" certificate is refused too; only the "client" certificate
        // is taken.
        TlsClient stranger(*certs_, "127.0.0.1", port, "stranger");
        EXPECT_TRUE(!stranger.connected() || stranger.ServerCloses());
    }
    {
        TlsClient member(*certs_, "127.0.0.1", port, "client");
        ASSERT_TRUE(member.connected()) << member.error();
        ASSERT_TRUE(member.Send("<13>from a member\n"));
        ASSERT_TRUE(e.WaitStored(1)) << e.Notes();
    }

    // Only listed peers: by name, by subject, by fingerprint.
    struct Case {
        std::vector<std::string> allowed;
        bool taken;
    };
    std::string fingerprint;
    {
        std::string out;
        const std::string log = certs_->Path("fingerprint.txt");
        // openssl prints "SHA256 Fingerprint=" followed by the digest as colon-separated hex.
        RunProgram({"openssl", "x509", "-in", certs_->Path("client.pem"), "-noout", "-fingerprint",
                    "-sha256"},
                   log);
        out = ReadFile(log);
        // 32 bytes as 64 hex digits with 31 colons between them make 95 characters after the '='.
        fingerprint = out.substr(out.find('=') + 1, 95);
    }
    // The client certificate is taken by the name fw1.example.net in any letter case, by a
    // wildcard, by its subject only with CN before O, and by its SHA256 fingerprint; a bare run of
    // 64 hex digits is refused.
    const Case cases[] = {
        {{"other.example.net"}, false},
        {{"FW1.example.net"}, true},
        {{"*.example.net"}, true},
        {{"O=Example,CN=fw1.example.net"}, false},  // RFC 2253 puts CN first
        {{"CN=fw1.example.net,O=Example"}, true},
        {{"SHA256:" + fingerprint}, true},
        {{std::string(64, 'a')}, false},
    };
    // One line is already stored from the member above.
    size_t stored = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allowed[0]);
        spec.allowedPeers = c.allowed;
        // Waits until the engine has applied the new allowed_peers before the client connects.
        e.Reconfigure({spec});
        TlsClient member(*certs_, "127.0.0.1", port, "client");
        const bool sent = member.connected() && member.Send("<13>listed\n");
        if (c.taken) {
            ASSERT_TRUE(sent) << member.error();
            ASSERT_TRUE(e.WaitStored(++stored)) << e.Notes();
        } else {
            EXPECT_TRUE(!sent || member.ServerCloses());
            EXPECT_TRUE(e.WaitNote({"is not on allowed_peers"})) << e.Notes();
        }
    }
    // Only the accepted cases added lines.
    EXPECT_EQ(e.Stored().size(), stored);
}

TEST_F(TlsIntake, ReloadReadsRenewedCertificateFiles) {
    // A separate set of certificates, so renewing them leaves the suite's shared set as it is.
    TestCertificates own;
    ASSERT_TRUE(own.ok()) << own.Log();
    IntakeEngine e(Tls(0), [&](ListenSpec& s) {
        s.certificate = own.Path("server.pem");
        s.key = own.Path("server.key");
    });
    ASSERT_TRUE(e.started);
    const int port = e.port();
    TlsClient before(own, "127.0.0.1", port);
    ASSERT_TRUE(before.connected()) << before.error();
    EXPECT_EQ(before.ServerSubject(), "/CN=localhost");

    // Writes new certificate files with a new subject to the same paths.
    ASSERT_TRUE(own.Renew("/O=Renewed/CN=localhost")) << own.Log();
    CCorvaneDoc doc = *e.settings.Get();
    // Replacing the settings with an unchanged document is enough for the engine to read the
    // certificate files again.
    e.settings.Replace(doc);  // what a reload does, with unchanged listeners
    // Each try opens a new connection, until one is shown the renewed subject.
    ASSERT_TRUE(WaitFor([&] {
        TlsClient after(own, "127.0.0.1", port);
        return after.connected() && after.ServerSubject() == "/O=Renewed/CN=localhost";
    }));
    // The connection made before goes on with its session.
    ASSERT_TRUE(before.Send("<13>old session\n"));
    ASSERT_TRUE(e.WaitStored(1));
}

// A RELP client on a plain socket: what it sends and the answers it reads.
class RelpPeer {
public:
    // fd_ is negative if the connect failed, and the destructor closes only a valid descriptor.
    explicit RelpPeer(int port) : fd_(ConnectTcp("127.0.0.1", port)) {}
    ~RelpPeer() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }
    void Send(uint32_t txnr, std::string_view command, std::string_view data) {
        std::string frame;
        AppendRelpFrame(frame, txnr, command, data);
        SendAll(fd_, frame);
    }
    // Answers read within `limit`, as "TXNR DATA", until `count` came.
    std::vector<std::string> Answers(size_t count,
                                     std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        // answers_ keeps growing across calls, so count is the total since construction, not the
        // number wanted from this call.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (answers_.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms poll makes the deadline be checked at least that often.
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            // The peer closing or an error ends the reading before count is reached.
            if (n <= 0) break;
            reader_.Feed({buf, static_cast<size_t>(n)}, [&](const RelpFrame& f) {
                answers_.push_back(std::to_string(f.txnr) + " " + std::string(f.data));
            });
        }
        return answers_;
    }

private:
    int fd_;
    RelpFrameReader reader_;
    std::vector<std::string> answers_;
};

TEST(RelpIntake, AnswersEachMessageOnlyOnceItIsInTheLogFile) {
    const int port = FreeTcpPort();
    IntakeEngine e({ListenAt(ListenProtocol::Relp, "127.0.0.1", port)});
    ASSERT_TRUE(e.started);
    RelpPeer peer(port);
    ASSERT_GE(peer.fd(), 0);
    // The open offer; the answer must name the commands back.
    peer.Send(1, "open", "relp_version=0\nrelp_software=test\ncommands=syslog");
    peer.Send(2, "syslog", "<13>first");
    peer.Send(3, "syslog", "<13>second");
    auto answers = peer.Answers(3);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(answers[0].starts_with("1 200 OK\n")) << answers[0];
    EXPECT_NE(answers[0].find("commands=syslog"), std::string::npos);
    EXPECT_EQ(answers[1], "2 200 OK");
    EXPECT_EQ(answers[2], "3 200 OK");
    EXPECT_EQ(e.Messages(), (std::vector<std::string>{"first", "second"}));

    // While a reader holds today's file, the message waits, and so does its answer.
    const std::string file = e.dir.path() + "/" + DailyLogFileName(std::time(nullptr));
    // An exclusive flock on today's log file stops the engine from writing to it.
    const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    peer.Send(4, "syslog", "<13>third");
    // No fourth answer within 500 ms: while the file is held, the message is not stored, so it is
    // not answered.
    EXPECT_EQ(peer.Answers(4, std::chrono::milliseconds(500)).size(), 3u);
    ::flock(held, LOCK_UN);
    ::close(held);
    // Once the lock is gone, the fourth message is stored and answered.
    answers = peer.Answers(4);
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[3], "4 200 OK");
    EXPECT_EQ(e.Messages(), (std::vector<std::string>{"first", "second", "third"}));

    // An unknown command is refused; "close" is answered and the server hangs up.
    peer.Send(5, "starttls", "");
    peer.Send(6, "close", "");
    answers = peer.Answers(6);
    ASSERT_EQ(answers.size(), 6u);
    EXPECT_TRUE(answers[4].starts_with("5 500")) << answers[4];
    // The answer to "close" carries no data after its number.
    EXPECT_EQ(answers[5], "6 ");
    EXPECT_TRUE(PeerCloses(peer.fd()));
}

TEST(RelpIntake, ASenderThatBreaksTheProtocolLosesOnlyItsConnection) {
    IntakeEngine e(ListenAt(ListenProtocol::Relp, "127.0.0.1", 0),
                   [](ListenSpec& s) { s.maxFrame = 16; });
    ASSERT_TRUE(e.started);
    const int port = e.port();
    RelpPeer good(port);
    good.Send(1, "open", "relp_version=0\ncommands=syslog");
    struct Case {
        const char* bytes;
        const char* note;
    };
    // Plain syslog, a message before "open", and an "open" followed by a data length far beyond
    // the limit; each costs only that connection.
    for (const Case& c : {Case{"<13>plain syslog over tcp\n", "sent no RELP"},
                          Case{"1 syslog 5 <13>x\n", "before \"open\""},
                          Case{"1 open 0\n2 syslog 999999999 ", "sent no RELP"}}) {
        const int bad = ConnectTcp("127.0.0.1", port);
        SendAll(bad, c.bytes);
        EXPECT_TRUE(PeerCloses(bad)) << c.bytes;
        ::close(bad);
        EXPECT_TRUE(e.WaitNote({"relp 127.0.0.1:", c.note})) << e.Notes();
    }
    // A message over the frame limit is cut there and noted once.
    good.Send(2, "syslog", "<13>0123456789abcdefghij");
    good.Send(3, "syslog", "<13>ok");
    const auto answers = good.Answers(3);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2], "3 200 OK");
    EXPECT_EQ(e.Messages(), (std::vector<std::string>{"0123456789ab", "ok"}));
    EXPECT_TRUE(e.WaitNote({"longer than 16 bytes"})) << e.Notes();
    // Faults of single connections do not show as problems of the listener.
    EXPECT_EQ(e.Problems(), "");
}

TEST(ListenerSet, ReloadOpensAndClosesListenersAndRetriesABusyPort) {
    // busy is taken by a holder below, so the engine cannot bind it at first.
    const int udp = FreeUdpPort(), tcp = FreeTcpPort(), busy = FreeTcpPort();
    IntakeEngine e({ListenAt(ListenProtocol::Udp, "127.0.0.1", udp)});
    ASSERT_TRUE(e.started);
    ASSERT_TRUE(SendDatagram(udp, "<13>by udp"));
    ASSERT_TRUE(e.WaitStored(1));

    // Someone else holds `busy`: that listener is reported, the others run.
    PortHolder holder(SOCK_STREAM, AF_INET6, busy);
    ASSERT_TRUE(holder.held());
    e.Reconfigure({ListenAt(ListenProtocol::Tcp, "127.0.0.1", tcp),
                   ListenAt(ListenProtocol::Tcp, "::", busy)});
    ASSERT_TRUE(WaitFor([&] {
        // Only the listener that opened is listed.
        return e.engine->Listening() == "tcp 127.0.0.1:" + std::to_string(tcp);
    })) << e.engine->Listening();
    EXPECT_TRUE(WaitFor([&] {
        return e.Problems().find("cannot bind TCP port " + std::to_string(busy)) !=
               std::string::npos;
    })) << e.Problems();
    // The reason from the system is kept in the problems text.
    EXPECT_NE(e.engine->ListenerProblems().find("in use"), std::string::npos);
    // Leaving the UDP listener out of the new settings closes it, with a note.
    EXPECT_TRUE(e.WaitNote({"stopped listening on udp 127.0.0.1:" + std::to_string(udp)}));
    // The check of the messages below shows this datagram was not stored.
    SendDatagram(udp, "<13>nobody listens");
    const int fd = ConnectTcp("127.0.0.1", tcp);
    ASSERT_TRUE(SendAll(fd, "<13>by tcp\n"));
    ::close(fd);
    ASSERT_TRUE(WaitFor([&] { return e.Messages().back() == "by tcp"; }));
    EXPECT_EQ(e.Messages(), (std::vector<std::string>{"by udp", "by tcp"}));

    // Once the port is free the listener opens by itself.
    holder.Release();
    // With a retry each second, the busy listener opens once the port is free, and the problems
    // text empties.
    ASSERT_TRUE(WaitFor([&] { return e.Problems().empty(); })) << e.Problems();
    const int late = ConnectTcp("::1", busy);
    ASSERT_TRUE(SendAll(late, "<13>late listener\n"));
    ::close(late);
    ASSERT_TRUE(WaitFor([&] { return e.Messages().back() == "late listener"; }));
}

// The settings take "127.000.000.001" as 127.0.0.1 (texts administrators
// wrote have always been read so); the engine opens it and knows it again
// under its other spelling.
TEST(ListenerSet, AnAddressWithLeadingZerosOpensAndIsTheSameSocket) {
    const int udp = FreeUdpPort();
    // The spelling with leading zeros, taken as 127.0.0.1.
    IntakeEngine e({ListenAt(ListenProtocol::Udp, "127.000.000.001", udp)});
    ASSERT_TRUE(e.started) << e.error;
    ASSERT_TRUE(SendDatagram(udp, "<13>to the zeros"));
    ASSERT_TRUE(e.WaitStored(1));
    // No note of stopping shows that the engine kept the open socket under the new spelling.
    e.Reconfigure({ListenAt(ListenProtocol::Udp, "127.0.0.1", udp)});
    EXPECT_EQ(e.FindNote({"stopped listening"}), "") << e.Notes();
    EXPECT_EQ(e.Problems(), "");
    ASSERT_TRUE(SendDatagram(udp, "<13>same socket"));
    ASSERT_TRUE(e.WaitStored(2));
    EXPECT_EQ(e.Messages(), (std::vector<std::string>{"to the zeros", "same socket"}));
}

TEST(ListenerSet, StartFailsOnlyWhenNothingCanListen) {
    const int port = FreeTcpPort();
    IntakeEngine first({ListenAt(ListenProtocol::Tcp, "::", port)});
    ASSERT_TRUE(first.started);
    // Both listen on the same port, and the second is not started, so its Start can be called
    // here.
    IntakeEngine second({ListenAt(ListenProtocol::Tcp, "::", port)}, false);
    std::string error;
    // Its only listener cannot bind, so Start fails, and the error names the port and the
    // listener.
    EXPECT_FALSE(Worked(second.engine->Start(), error));
    EXPECT_NE(error.find("cannot bind TCP port " + std::to_string(port) + " (tcp [::]:"),
              std::string::npos)
        << error;
    ListenSpec tls = ListenAt(ListenProtocol::Tls, "::", FreeTcpPort());
    // Certificate and key paths that do not exist: Start fails, and the error names the
    // certificate file.
    tls.certificate = "/nonexistent/server.pem";
    tls.key = "/nonexistent/server.key";
    IntakeEngine third({tls}, false);
    EXPECT_FALSE(Worked(third.engine->Start(), error));
    EXPECT_NE(error.find("cannot use the certificate file /nonexistent/server.pem"),
              std::string::npos)
        << error;
}

}  // namespace
}  // namespace corvane
