// The running program: build/corvane /service with an action in its settings
// file starts the program and writes the system-log entry per matching datagram.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cstring>
#include <regex>
#include <set>

#include "action_test_util.h"
#include "config/settings_file.h"
#include "engine/process_test_util.h"
#include "support/local_socket.h"
#include "support/result.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// A datagram socket standing in for /dev/log.
struct LogCapture {
    // Stays -1 until the socket is bound in the constructor.
    int fd = -1;
    std::string path;
    explicit LogCapture(const fs::path& folder) : path((folder / "log.sock").string()) {
        // Non-blocking, so recv in Drain returns -1 once the queue is empty instead of waiting.
        // SOCK_CLOEXEC keeps the descriptor out of the spawned service.
        fd = BindUnix(path, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK);
    }
    ~LogCapture() { close(fd); }
    std::vector<std::string> entries;
    // Appends every queued datagram and returns the total collected so far, not just the new ones;
    // the ">= 2" wait below relies on that running count.
    size_t Drain() {
        char buffer[70000];
        ssize_t n;
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) entries.emplace_back(buffer, n);
        return entries.size();
    }
};

// Nothing of the caller's CORVANE_ settings reaches the service.
pid_t StartService(const std::vector<std::string>& extraEnv, const std::string& stderrPath) {
    return SpawnService(extraEnv, stderrPath, {"CORVANE_"});
}

}  // namespace

TEST(ServiceActions, MatchingDatagramsStartTheProgramAndWriteTheLogEntryOthersNothing) {
    TempDir dir("corvane-act", 0755);
    ArgvRecorder recorder(dir.path());
    LogCapture log(dir.path());
    const std::string data = (dir / "data").string();
    fs::create_directory(data);

    CCorvaneDoc doc;
    CActionItem action;
    // Only messages beginning "alarm" match, so "ping" and "quiet please" fire nothing.
    action.message = "alarm*";
    action.runCommand = recorder.program.string() + ";-h $host -p $priority -m $message;;;;";
    // The fields give an Error level, the tag "Corvane test" and a text template. The entries
    // below carry "<11>" (user facility 1 × 8 + error 3) and the tag written as "Corvane_test".
    action.windowsEvent = "Error;Corvane test;got $message from $host;";
    doc.actions["alarm"] = action;
    std::string error;
    ASSERT_TRUE(Worked(WriteSettingsFile(data + "/" + kSettingsFileName, doc), error)) << error;

    const int port = FreeUdpPort();
    const std::string stderrPath = (dir / "stderr.txt").string();
    pid_t pid =
        StartService({"CORVANE_DATA_DIR=" + data, "CORVANE_SYSLOG_PORT=" + std::to_string(port),
                      "CORVANE_EVENTLOG_SOCKET=" + log.path},
                     stderrPath);
    ASSERT_GT(pid, 0);

    // Ready once a non-matching datagram is stored; it fires nothing.
    ASSERT_TRUE(WaitFor(
        [&] {
            SendDatagram(port, "<14>ping");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (const auto& e : fs::directory_iterator(data)) {
                if (e.path().extension() == ".log") return true;
            }
            return false;
        },
        std::chrono::seconds(20)))
        << ReadFile(stderrPath);

    const std::string hostile = "alarm \"disk\" 'full'; $(id) `id` $host";
    // "<11>" maps to User.Error and "<12>" (1 × 8 + 4) to User.Warning, as the expected priorities
    // show.
    SendDatagram(port, "<11>" + hostile);
    SendDatagram(port, "<14>quiet please");
    SendDatagram(port, "<12>alarm two");
    ASSERT_TRUE(recorder.WaitForRuns(2)) << ReadFile(stderrPath);
    ASSERT_TRUE(WaitFor([&] { return log.Drain() >= 2; }, std::chrono::seconds(20)))
        << ReadFile(stderrPath);

    // SIGTERM must lead to a clean exit with status 0.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(stderrPath);

    std::set<std::vector<std::string>> runs;
    for (const auto& run : recorder.Runs()) runs.insert(run.args);
    std::set<std::vector<std::string>> expected{
        {"-h", "127.0.0.1", "-p", "User.Error", "-m", hostile},
        {"-h", "127.0.0.1", "-p", "User.Warning", "-m", "alarm two"}};
    EXPECT_EQ(runs, expected);

    log.Drain();
    ASSERT_EQ(log.entries.size(), 2u);
    // Both entries begin "<11>", since the level comes from the action and not from the datagram.
    // After the common prefix, '"' sorts before 't', so the hostile message comes first.
    std::sort(log.entries.begin(), log.entries.end());
    // The timestamp has the form "Mmm dd hh:mm:ss", with the day padded by a space, followed by
    // the tag and the service pid.
    const std::string head = "<11>[A-Z][a-z]{2} [ 1-3][0-9] \\d\\d:\\d\\d:\\d\\d Corvane_test\\[" +
                             std::to_string(pid) + "\\]: got ";
    EXPECT_TRUE(std::regex_match(
        log.entries[0],
        std::regex(head + "alarm \"disk\" 'full'; \\$\\(id\\) `id` \\$host from 127\\.0\\.0\\.1")))
        << log.entries[0];
    EXPECT_TRUE(
        std::regex_match(log.entries[1], std::regex(head + "alarm two from 127\\.0\\.0\\.1")))
        << log.entries[1];
}

// With no date format set, $date takes the locale the service was given
// (here by its environment, as a unit sets it), not the C locale.
TEST(ServiceActions, DateVariableFollowsTheServiceLocale) {
    TempDir dir("corvane-act", 0755);
    const fs::path locales = dir / "locales";
    fs::create_directory(locales);
    // A German locale is built into a private folder, and LOCPATH points the service at it.
    const std::string build =
        "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0) GTEST_SKIP() << "localedef cannot build de_DE.UTF-8";

    ArgvRecorder recorder(dir.path());
    const std::string data = (dir / "data").string();
    fs::create_directory(data);
    CCorvaneDoc doc;
    CActionItem action;
    action.message = "when*";
    action.runCommand = recorder.program.string() + ";$date;;;;";
    doc.actions["when"] = action;
    std::string error;
    ASSERT_TRUE(Worked(WriteSettingsFile(data + "/" + kSettingsFileName, doc), error)) << error;

    const int port = FreeUdpPort();
    const std::string stderrPath = (dir / "stderr.txt").string();
    // LC_ALL and LC_TIME are set empty so that LANG decides, and TZ is fixed at UTC.
    pid_t pid = SpawnService(
        {"CORVANE_DATA_DIR=" + data, "CORVANE_SYSLOG_PORT=" + std::to_string(port),
         "LOCPATH=" + locales.string(), "LANG=de_DE.UTF-8", "LC_ALL=", "LC_TIME=", "TZ=UTC"},
        stderrPath, {"CORVANE_"});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitFor(
        [&] {
            // Resent until a run is recorded, because datagrams sent before the service is ready
            // are lost.
            SendDatagram(port, "<14>when now");
            return !recorder.Runs().empty();
        },
        std::chrono::seconds(20)))
        << ReadFile(stderrPath);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);

    const auto runs = recorder.Runs();
    ASSERT_FALSE(runs.empty());
    ASSERT_EQ(runs[0].args.size(), 1u);
    // The dd.mm.yyyy shape is what the German locale produces; the C locale's date format looks
    // different.
    EXPECT_TRUE(std::regex_match(runs[0].args[0],
                                 std::regex("\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d")))
        << runs[0].args[0] << "\n"
        << ReadFile(stderrPath);
}
