// build/corvane /service as systemd runs it: readiness, reload, stop, one
// engine per data folder, hand-over from an interface's engine.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <stdexcept>

#include "config/settings_file.h"
#include "host/app.h"
#include "host/engine_wiring.h"
#include "host/service_mode.h"
#include "host_test_util.h"
#include "support/local_socket.h"
#include "support/result.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// A NOTIFY_SOCKET as systemd offers it; collects what the service reports.
class NotifySocket {
public:
    // Binds a datagram Unix socket at path, so a child given this path in NOTIFY_SOCKET sends its
    // state lines here.
    explicit NotifySocket(const std::string& path) : path_(path) {
        fd_ = BindUnix(path, SOCK_DGRAM | SOCK_CLOEXEC);
    }
    ~NotifySocket() { ::close(fd_); }
    // Waits for the next state message.
    std::string Next() {
        pollfd p{fd_, POLLIN, 0};
        // Gives up after 10000 ms and returns "(nothing)", so a service that never reports fails
        // the comparison instead of hanging the test.
        if (::poll(&p, 1, 10000) != 1) return "(nothing)";
        char buf[256];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        // One recv takes one whole datagram; an empty or failed receive yields "(error)".
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "(error)";
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

// Gives prefix followed by each number in [from, to); for example, Numbered("e.", 0, 3) gives
// "e.0", "e.1", "e.2".
std::vector<std::string> Numbered(const std::string& prefix, int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i < to; ++i) v.push_back(prefix + std::to_string(i));
    return v;
}

}  // namespace

// Sends 500 events in five rounds of 100 with a SIGHUP after each round; the final equality
// demands that no event is lost or stored twice across reloads and the stop.
TEST(ServiceMode, ReportsReadyReloadsOnHupAndStopsOnTermKeepingEveryEvent) {
    TempDir dir;
    const int port = FreeUdpPort();
    NotifySocket notify(dir.path() + "/notify");
    const std::string data = dir.path() + "/data";
    Program service =
        ServiceProgram(data, port, dir.path() + "/stderr", {{"NOTIFY_SOCKET", notify.path()}});
    ASSERT_TRUE(service.Spawn());
    // Ready comes only after the port is bound: a datagram sent now is kept.
    ASSERT_EQ(notify.Next(), "READY=1") << service.Stderr();

    UdpSender sender(port);
    std::vector<std::string> sent;
    for (int round = 0; round < 5; ++round) {
        for (const std::string& text : Numbered("event " + std::to_string(round) + ".", 0, 100)) {
            // "<13>" is the syslog priority prefix (facility 1 × 8 + severity 5, user notice);
            // only the text after it is stored, so sent holds the bare text.
            sender.Send("<13>" + text);
            sent.push_back(text);
        }
        // Each reload must report RELOADING=1 and then READY=1 before the next round is sent, so
        // receiving and reloading interleave.
        service.Signal(SIGHUP);
        EXPECT_EQ(notify.Next(), "RELOADING=1");
        EXPECT_EQ(notify.Next(), "READY=1");
    }
    // Waits until the store has caught up before SIGTERM, so the later equality is about the stop
    // neither dropping nor doubling events.
    EXPECT_TRUE(WaitFor([&] { return StoredMessages(data).size() >= sent.size(); }))
        << StoredMessages(data).size() << " of " << sent.size();

    service.Signal(SIGTERM);
    EXPECT_EQ(notify.Next(), "STOPPING=1");
    // Exit code 0 is the clean end expected after STOPPING=1.
    EXPECT_EQ(service.WaitExit(), 0) << service.Stderr();
    EXPECT_EQ(StoredMessages(data), sent) << "every event once, in order";
    // The service's stderr must mention the reload at least once.
    EXPECT_NE(service.Stderr().find("settings reloaded"), std::string::npos);
}

// A sender thread keeps flooding until after the service has exited, so SIGTERM lands while
// datagrams are still arriving.
TEST(ServiceMode, TermDuringAFloodEndsPromptlyWithWholeDistinctLines) {
    TempDir dir;
    const int port = FreeUdpPort();
    NotifySocket notify(dir.path() + "/notify");
    Program service = ServiceProgram(dir.path(), port, dir.path() + "/stderr.txt",
                                     {{"NOTIFY_SOCKET", notify.path()}});
    ASSERT_TRUE(service.Spawn());
    ASSERT_EQ(notify.Next(), "READY=1") << service.Stderr();

    std::atomic<bool> sending{true};
    std::thread flood([&] {
        UdpSender sender(port);
        // sending is atomic because the main thread clears it while this thread reads it; the
        // counter makes every text distinct and increasing.
        for (int i = 0; sending; ++i) sender.Send("<13>flood " + std::to_string(i));
    });
    // The result is ignored: SIGTERM is sent whether or not 500 messages were stored within
    // WaitFor's time.
    WaitFor([&] { return StoredMessages(dir.path()).size() > 500; });
    service.Signal(SIGTERM);
    const int code = service.WaitExit();
    // The flood stops only after the service is gone, so it is still sending during the whole
    // shutdown.
    sending = false;
    flood.join();
    EXPECT_EQ(code, 0) << service.Stderr();

    // Loopback may drop datagrams under a flood, never reorder or split them.
    long last = -1;
    for (const std::string& message : StoredMessages(dir.path())) {
        // Every stored message must begin with "flood "; a split or mixed line fails here.
        ASSERT_EQ(message.rfind("flood ", 0), 0u) << message;
        // substr(6) skips the six characters of "flood ".
        const long n = std::stol(message.substr(6));
        // Strictly increasing numbers allow gaps from dropped datagrams but catch repeats and
        // reordering.
        EXPECT_GT(n, last) << "stored twice or out of order";
        last = n;
    }
}

// The second engine is refused even on another port, so the refusal follows the data folder, not
// the port.
TEST(ServiceMode, SecondEngineOnTheFolderIsRefusedWithAClearMessage) {
    TempDir dir;
    const int port = FreeUdpPort();
    NotifySocket notify(dir.path() + "/notify");
    Program first = ServiceProgram(dir.path() + "/data", port, dir.path() + "/first",
                                   {{"NOTIFY_SOCKET", notify.path()}});
    ASSERT_TRUE(first.Spawn());
    ASSERT_EQ(notify.Next(), "READY=1") << first.Stderr();

    // Another port, same data folder: still one engine.
    Program second = ServiceProgram(dir.path() + "/data", FreeUdpPort(), dir.path() + "/second");
    ASSERT_TRUE(second.Spawn());
    // The refused start exits with 1, and its stderr must name the first engine's pid and that it
    // runs as a service.
    EXPECT_EQ(second.WaitExit(), 1);
    EXPECT_NE(second.Stderr().find("another Corvane engine (pid " + std::to_string(first.pid()) +
                                   ", service) is already receiving syslog"),
              std::string::npos)
        << second.Stderr();

    // The first one is untouched.
    UdpSender(port).Send("<13>still here");
    // Exactly one stored message shows the first engine still receives after the second start was
    // refused.
    EXPECT_TRUE(WaitFor([&] { return StoredMessages(dir.path() + "/data").size() == 1; }));
    first.Signal(SIGTERM);
    EXPECT_EQ(first.WaitExit(), 0);
}

// A settings file that cannot be read must stop the service with a non-zero code. The file must be
// named in stderr and its bytes left as they were.
TEST(ServiceMode, DamagedSettingsFileStopsTheStartAndIsLeftAlone) {
    TempDir dir;
    const std::string ini = dir.path() + "/" + kSettingsFileName;
    const std::string garbage = "\x03\x00\x00\x00not an archive";
    std::ofstream(ini, std::ios::binary) << garbage;
    Program service = ServiceProgram(dir.path(), FreeUdpPort(), dir.path() + "/stderr.txt");
    ASSERT_TRUE(service.Spawn());
    EXPECT_NE(service.WaitExit(), 0);
    EXPECT_NE(service.Stderr().find(kSettingsFileName), std::string::npos) << service.Stderr();
    // The file still holds exactly what was written, so the failed start did not replace it with
    // defaults.
    EXPECT_EQ(ReadFile(ini), garbage);
}

// The interface process runs its own engine until a service starts; the
// service asks it to hand over and the interface goes on without one.
TEST(ServiceMode, ServiceStartTakesTheEngineOverFromAnInterface) {
    TempDir dir;
    const int port = FreeUdpPort();
    ::setenv("CORVANE_DATA_DIR", dir.path().c_str(), 1);
    ::setenv("CORVANE_SYSLOG_PORT", std::to_string(port).c_str(), 1);
    // Both this in-process engine and the service take the folder and port from the same values,
    // so they share one store and compete for one port.
    CCorvaneApp app(RunMode::Interactive);
    std::atomic<bool> handedOver{false};
    // The callback runs when the service asks this engine to hand over; handedOver is atomic
    // because the call may come from another thread.
    app.SetEngineHandedOver([&] { handedOver = true; });
    std::string error;
    ASSERT_TRUE(Worked(app.StartEngineThread(), error)) << error;
    UdpSender(port).Send("<13>by the interface");
    ASSERT_TRUE(WaitFor([&] { return StoredMessages(dir.path()).size() == 1; }));

    NotifySocket notify(dir.path() + "/notify");
    Program service = ServiceProgram(dir.path(), port, dir.path() + "/stderr.txt",
                                     {{"NOTIFY_SOCKET", notify.path()}});
    ASSERT_TRUE(service.Spawn());
    // By the time READY=1 arrives, the hand-over has already happened, which the next two checks
    // rely on.
    ASSERT_EQ(notify.Next(), "READY=1") << service.Stderr();
    EXPECT_TRUE(handedOver);
    EXPECT_FALSE(app.EngineRunning());

    UdpSender(port).Send("<13>by the service");
    EXPECT_TRUE(WaitFor([&] { return StoredMessages(dir.path()).size() == 2; }));
    service.Signal(SIGTERM);
    EXPECT_EQ(service.WaitExit(), 0) << service.Stderr();
    // Both messages land in one store in send order: the first from the interface's engine, the
    // second from the service.
    EXPECT_EQ(StoredMessages(dir.path()),
              (std::vector<std::string>{"by the interface", "by the service"}));

    // With the service gone the interface can run its engine again.
    EXPECT_TRUE(Worked(app.StartEngineThread(), error)) << error;
    // The engine must stop within the given limit, so no engine stays bound to the port after the
    // test.
    EXPECT_TRUE(app.StopEngineThread(5000));
    ::unsetenv("CORVANE_DATA_DIR");
    ::unsetenv("CORVANE_SYSLOG_PORT");
}

namespace {

// Throws on the first accepted event, so the receive loop ends on its own rather than through a
// signal.
class FailingListener : public IEventListener {
public:
    void OnEventAccepted(const AcceptedEvent&, const CCorvaneDoc&) override {
        throw std::runtime_error("the test broke the loop");
    }
};

}  // namespace

// RunService runs in a forked child, so its exit code can be read with waitpid; the child's stderr
// goes to a file the parent polls.
TEST(ServiceMode, AReceiveLoopThatStopsByItselfEndsTheServiceWithExitCode1) {
    TempDir dir;
    const int port = FreeUdpPort();
    const std::string errPath = dir.path() + "/stderr";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        const std::string path = NoFirewallBin() + ":/usr/bin:/bin";
        ::setenv("PATH", path.c_str(), 1);
        ::setenv("CORVANE_DATA_DIR", (dir.path() + "/data").c_str(), 1);
        ::setenv("CORVANE_SYSLOG_PORT", std::to_string(port).c_str(), 1);
        ::unsetenv("NOTIFY_SOCKET");
        CCorvaneApp app(RunMode::Service);
        // adjustEngine lets the test add FailingListener to the engine's wiring before the engine
        // starts.
        app.adjustEngine = [](EngineWiring& wiring) {
            wiring.Add(std::unique_ptr<IEventListener>(new FailingListener));
        };
        ::_exit(RunService(app));
    }
    // Waits for "receiving syslog", so the datagram is sent only after the port is bound.
    ASSERT_TRUE(WaitFor([&] {
        return ReadFile(errPath).find("receiving syslog") != std::string::npos;
    })) << ReadFile(errPath);
    SendDatagram(port, "<13>the last one");
    int status = 0;
    // WNOHANG polls without blocking; if WaitFor runs out of time, the child is killed and reaped,
    // so no process is left behind.
    const bool ended = WaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(ended) << ReadFile(errPath);
    EXPECT_TRUE(WIFEXITED(status));
    // Exit code 1 is what RunService returns when the receive loop ends by itself.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = ReadFile(errPath);
    EXPECT_NE(err.find("the receive loop stopped: unexpected error: the test broke the loop"),
              std::string::npos)
        << err;
    // The event itself was stored before the loop gave up.
    EXPECT_EQ(StoredMessages(dir.path() + "/data"), std::vector<std::string>{"the last one"});
}

// Stray temporary files in the data folder are deleted at start, while the real day file is kept
// and read.
TEST(ServiceMode, StartRemovesTheTemporaryFilesOfACrash) {
    TempDir dir;
    const int port = FreeUdpPort();
    const std::string data = dir.path() + "/data";
    ASSERT_TRUE(std::filesystem::create_directory(data));
    // A rewrite's full-size copy and a settings file with its passwords.
    std::ofstream(data + "/2026-01-01.log.tmpAb12Cd") << "1,User.Notice,h,copy\r\r\n";
    std::ofstream(data + "/Corvane.ini.Xy9876") << "smtp password";
    std::ofstream(data + "/2026-01-01.log") << "1,User.Notice,h,kept\r\r\n";
    Program service = ServiceProgram(data, port, dir.path() + "/stderr");
    ASSERT_TRUE(service.Spawn());
    // "receiving" in stderr marks the end of start-up, after which the clean-up must be done.
    ASSERT_TRUE(WaitFor([&] { return service.Stderr().find("receiving") != std::string::npos; }))
        << service.Stderr();
    EXPECT_FALSE(std::filesystem::exists(data + "/2026-01-01.log.tmpAb12Cd"));
    EXPECT_FALSE(std::filesystem::exists(data + "/Corvane.ini.Xy9876"));
    // Only "kept" is stored; the "copy" line in the temporary file is never read as an event.
    EXPECT_EQ(StoredMessages(data), std::vector<std::string>{"kept"});
    service.Signal(SIGTERM);
    EXPECT_EQ(service.WaitExit(), 0) << service.Stderr();
}
