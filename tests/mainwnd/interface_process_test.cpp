// The interface process as a user starts it: build/corvane with its data
// folder, port and runtime folder moved by the environment.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/engine_test_util.h"
#include "engine/event_record.h"
#include "engine/log_line.h"
#include "monitor/monitor_client.h"
#include "platform/fake_tools.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

class Interface {
public:
    Interface(const std::string& data, const std::string& runtime, int port,
              const std::string& log) {
        pid_ = SpawnProcess(
            {.argv = {CORVANE_BINARY, "/autoRun"},  // no splash, no loop wait
             .env = {"CORVANE_DATA_DIR=" + data, "CORVANE_SYSLOG_PORT=" + std::to_string(port),
                     "XDG_RUNTIME_DIR=" + runtime, "QT_QPA_PLATFORM=offscreen"},
             .stderrPath = log,
             .appendOutput = true});
    }
    ~Interface() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The exit status once the process ended within the wait, else -1.
    int WaitExit(int ms) {
        int status = 0;
        if (!WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; },
                     std::chrono::milliseconds(ms)))
            return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    void Signal(int sig) { ::kill(pid_, sig); }

private:
    pid_t pid_ = -1;
};

}  // namespace

TEST(InterfaceProcess, LoadsStoredEventsRunsItsEngineAndStaysSingle) {
    TempDir top;
    const std::string data = top.path() + "/data", runtime = top.path() + "/run",
                      log = top.path() + "/stderr.txt";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    const long now = static_cast<long>(std::time(nullptr));
    const std::string stored = DailyLogFileName(now - 60);
    std::ofstream(data + "/" + stored, std::ios::binary)
        << FormatLogLine({std::to_string(now - 60), "Security.Critical", "10.0.0.1", "kept"});
    const int port = FreeUdpPort();

    Interface first(data, runtime, port, log);
    // Its own engine stores datagrams, and its monitor socket is in place.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(MonitorSocketPath(data)); },
                        std::chrono::seconds(20)))
        << ReadFile(log);
    UdpSender udp(port);
    int tries = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (tries++ % 20 == 0)
                udp.Send("<14>hello from the test");  // until the engine is bound
            return ReadAllLogs(data).find("hello from the test") != std::string::npos;
        },
        std::chrono::seconds(20)))
        << ReadFile(log);
    EXPECT_NE(ReadAllLogs(data).find("kept"), std::string::npos);  // the start-up load kept it

    // A second start hands over to the first and ends at once; an installed
    // service that is stopped is asked to start before that.
    {
        FakeTools tools;
        tools.Add("systemctl",
                  "case \"$1\" in show) echo loaded;; is-active) exit 3;; esac; exit 0");
        tools.Add("pkexec", "exec \"$@\"");
        Interface second(data, runtime, port, log);
        EXPECT_EQ(second.WaitExit(20000), 0) << ReadFile(log);
        const auto calls = tools.Calls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "systemctl start corvane.service"),
                  calls.end())
            << ReadFile(log);
    }
    EXPECT_EQ(first.WaitExit(200), -1);  // the first goes on

    // SIGTERM ends it as Shutdown does: its engine stops and its socket goes.
    first.Signal(SIGTERM);
    EXPECT_EQ(first.WaitExit(20000), 0) << ReadFile(log);
    EXPECT_FALSE(std::filesystem::exists(MonitorSocketPath(data)));
}
