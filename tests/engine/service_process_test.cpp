// The real program: build/corvane /service with its data folder and port
// moved by the environment, fed with real datagrams.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "config/settings_file.h"
#include "engine/event_record.h"
#include "engine/log_line.h"
#include "engine/log_store.h"
#include "engine_test_util.h"
#include "support/result.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Drives one child run of the program. The data folder and port reach it only through the two
// environment variables set in Spawn, and its stderr is kept in a file so failed assertions can
// print what the program said.
class Service {
public:
    // stderr goes to a file beside the data folder's top level.
    Service(const std::string& top, const std::string& folder, int port)
        : folder_(folder), stderr_(top + "/stderr.txt"), port_(port) {}
    // With one folder the data folder is also the top level, so stderr.txt is written inside the
    // data folder itself.
    Service(const std::string& folder, int port) : Service(folder, folder, port) {}

    // Only starts the process and does not wait for the socket; StartListening adds that wait.
    bool Spawn() {
        return process_.Start(ServiceOptions(
            {"CORVANE_DATA_DIR=" + folder_, "CORVANE_SYSLOG_PORT=" + std::to_string(port_)},
            StderrPath()));
    }
    // Started and listening: the port is bound by the program.
    bool StartListening() {
        // The wait ends either when the port shows as taken or when the child has already exited,
        // so a program that dies at startup does not make the test sit out the whole WaitFor; the
        // final !Exited() turns that case into false.
        return Spawn() && WaitFor([&] { return UdpPortTaken(port_) || Exited(); }) && !Exited();
    }
    bool Exited() { return process_.Exited(); }
    // Sends the signal and waits for the program to end; its exit status.
    int StopWith(int sig) {
        process_.Signal(sig);
        return WaitExit();
    }
    int WaitExit() {
        // If the program does not end within WaitFor, the failure is recorded here and
        // process_.status() is still returned.
        EXPECT_TRUE(WaitFor([&] { return Exited(); }));
        return process_.status();
    }
    std::string Stderr() const { return ReadFile(StderrPath()); }
    pid_t pid() const { return process_.pid(); }

private:
    // Returns a reference to the member, valid only as long as this Service lives.
    const std::string& StderrPath() const { return stderr_; }
    std::string folder_;
    std::string stderr_;
    int port_;
    ChildProcess process_;
};

}  // namespace

TEST(ServiceProcess, StoresTheDatagramAsOneExactLineAndEndsOnSigterm) {
    TempDir dir;
    // Neither "data" nor "nested" exists yet, so the program must make both levels before it can
    // store anything.
    const std::string folder = dir.path() + "/data/nested";  // created level by level
    const int port = FreeUdpPort();
    Service service(dir.path(), folder, port);
    ASSERT_TRUE(service.StartListening()) << service.Stderr();

    // before and after bracket every second in which the program could have stamped the event.
    const auto before = std::time(nullptr);
    UdpSender sender(port);
    ASSERT_TRUE(sender.Send("<34>Oct 11 22:14:15 mymachine su: 'su root' failed"));
    ASSERT_TRUE(WaitFor([&] { return CountLines(ReadAllLogs(folder)) == 1; }));
    const auto after = std::time(nullptr);

    std::string line;
    std::string name;
    // The daily file name depends on the time, so each second from before to after is tried until
    // a file with content turns up; this also covers a write that lands just past a day boundary.
    for (auto t = before; t <= after && line.empty(); ++t) {
        name = DailyLogFileName(t);
        line = ReadFile(folder + "/" + name);
    }
    // The time is taken from the stored line itself; it must lie inside the window, and the file
    // it was found in must be the one that time names.
    const long t = ParseEventTime(line);
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
    EXPECT_EQ(name, DailyLogFileName(t));
    // The whole line is checked byte for byte. PRI 34 gives facility 34 / 8 = 4 and severity 34 %
    // 8 = 2, written here as Security.Critical. The sender's address follows, then the message
    // with the PRI and the "Oct 11 22:14:15" stamp removed and "mymachine" kept.
    EXPECT_EQ(line, std::to_string(t) +
                        ",Security.Critical,127.0.0.1,mymachine su: 'su root' failed\r\r\n");

    const int status = service.StopWith(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << service.Stderr();
    // Once the program has exited, nothing holds the port any more.
    EXPECT_FALSE(UdpPortTaken(port));
}

TEST(ServiceProcess, EndsCleanlyOnSigintUnderLoad) {
    TempDir dir;
    const int port = FreeUdpPort();
    Service service(dir.path(), port);
    ASSERT_TRUE(service.StartListening()) << service.Stderr();
    UdpSender sender(port);
    // The datagrams go out without any wait, so SIGINT arrives while the program may still be
    // taking them in.
    for (int i = 0; i < 2000; ++i) sender.Send("<13>load " + std::to_string(i));
    const int status = service.StopWith(SIGINT);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << service.Stderr();
    // Whatever was stored is whole lines.
    std::string all = ReadAllLogs(dir.path());
    // No count is asserted, only that every stored line parses and carries one of the sent
    // messages.
    logstore::ForEachLine(all, [](std::string_view line) {
        EXPECT_TRUE(ParseLogLine(line).message.starts_with("load ")) << line;
    });
}

TEST(ServiceProcess, PortHeldElsewhereIsAClearFailure) {
    TempDir dir;
    const int port = FreeUdpPort();
    // The holder binds the port before the program starts, so the program's own bind must fail.
    PortHolder holder(SOCK_DGRAM, AF_INET, port);
    ASSERT_TRUE(holder.held());

    Service service(dir.path(), port);
    // Spawn rather than StartListening, because the port never shows as taken by the program.
    ASSERT_TRUE(service.Spawn());
    const int status = service.WaitExit();
    // Released only after the exit, so the port stays held for the program's whole attempt.
    holder.Release();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
    EXPECT_NE(service.Stderr().find("cannot bind UDP port " + std::to_string(port)),
              std::string::npos)
        << service.Stderr();
}

TEST(ServiceProcess, FiltersFromTheSettingsFileAndItsReload) {
    TempDir dir;
    CCorvaneDoc doc;
    doc.excludeFilters["noise"].host = "255.255.255.255";
    doc.excludeFilters["noise"].maskBits = "32";
    doc.excludeFilters["noise"].facility = "none";
    doc.excludeFilters["noise"].severity = "none";
    doc.excludeFilters["noise"].message = "*noise*";
    std::string error;
    const std::string ini = dir.path() + "/" + kSettingsFileName;
    // If the settings file cannot be written here, the test is skipped rather than failed.
    if (!Worked(WriteSettingsFile(ini, doc), error)) GTEST_SKIP() << "settings file: " << error;

    const int port = FreeUdpPort();
    Service service(dir.path(), port);
    ASSERT_TRUE(service.StartListening()) << service.Stderr();
    UdpSender sender(port);
    sender.Send("<13>some noise here");
    sender.Send("<13>signal one");
    // Only "signal one" may be stored; the check of the messages further down proves which line
    // this was.
    ASSERT_TRUE(WaitFor([&] { return CountLines(ReadAllLogs(dir.path())) == 1; }));

    // An empty CCorvaneDoc has no exclude filters, and SIGHUP makes the running program read the
    // file again.
    ASSERT_TRUE(Worked(WriteSettingsFile(ini, CCorvaneDoc{}), error)) << error;
    ::kill(service.pid(), SIGHUP);
    // The next datagram goes out only after stderr shows the reload, so it meets the new settings.
    ASSERT_TRUE(WaitFor([&] { return service.Stderr().find("reload") != std::string::npos; }))
        << service.Stderr();
    sender.Send("<13>more noise, kept now");
    ASSERT_TRUE(WaitFor([&] { return CountLines(ReadAllLogs(dir.path())) == 2; }));
    std::vector<std::string> messages;
    logstore::ForEachLine(ReadAllLogs(dir.path()), [&](std::string_view line) {
        messages.push_back(ParseLogLine(line).message);
    });
    // Both halves are proved at once: "*noise*" dropped the first datagram, and after the reload
    // the same kind of text is kept.
    EXPECT_EQ(messages, (std::vector<std::string>{"signal one", "more noise, kept now"}));
    EXPECT_EQ(WEXITSTATUS(service.StopWith(SIGTERM)), 0);
}
