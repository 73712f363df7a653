// The window's monitor server fed by the real program running as the engine,
// and by hand-made peers for the access rules.
#include "monitor/monitor_server.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "config/settings_file.h"
#include "engine/engine_test_util.h"
#include "engine/exclude_tally.h"
#include "engine/log_line.h"
#include "host/app.h"
#include "host/home_status.h"
#include "monitor/monitor_client.h"
#include "support/local_socket.h"
#include "support/result.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Collects what the server hands to the list, from the reader threads.
class Collector : public IEventListTarget {
public:
    void AddEvent(EventRecord ev) override { Put(true, std::move(ev)); }
    void DeleteEvent(EventRecord ev) override { Put(false, std::move(ev)); }
    bool WaitForCalls(size_t n) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(15), [&] { return calls_.size() >= n; });
    }
    std::vector<std::pair<bool, EventRecord>> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    void Put(bool add, EventRecord ev) {
        std::lock_guard lock(mutex_);
        calls_.emplace_back(add, std::move(ev));
        cv_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::pair<bool, EventRecord>> calls_;
};

struct ServerFixture {
    TempDir dir;
    CCorvaneApp app;
    Collector list;
    std::unique_ptr<CSyslogScanThread> server;

    ServerFixture() { app.dataFolder = dir.path(); }
    ~ServerFixture() {
        app.monitorStop.Set();
        server.reset();
    }
    std::string Socket() const { return MonitorSocketPath(dir.path()); }
    Result<void> Start() {
        server = std::make_unique<CSyslogScanThread>(app, list, Socket(), app.monitorStop);
        return server->Start();
    }
    int Count(SeverityClass c) { return app.severityCounts[static_cast<int>(c)].load(); }
};

// build/corvane /service on its own data folder and port.
class EngineProcess {
public:
    EngineProcess(const std::string& folder, int port) {
        pid_ = corvane::testing::SpawnService(
            {"CORVANE_DATA_DIR=" + folder, "CORVANE_SYSLOG_PORT=" + std::to_string(port)},
            folder + "/engine-stderr.txt");
    }
    ~EngineProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

int Connect(const std::string& path) {
    return platform::ConnectUnix(path, SOCK_SEQPACKET);
}

// In a child running as uid/gid: connects, sends an "Add:" and reports
// 0 when the server hung up on it, 1 when it kept the connection, 2 when
// the connection could not be made.
int PeerAs(uid_t uid, gid_t gid, const std::string& path) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(3);
        int fd = Connect(path);
        if (fd < 0) ::_exit(2);
        const char msg[] = "Add:1,Security.Emergency,intruder,hello";
        ::send(fd, msg, sizeof msg - 1, MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        char b;
        // A hang-up with our message unread shows as a reset.
        if (::poll(&p, 1, 1500) == 1 && ::recv(fd, &b, 1, 0) <= 0) ::_exit(0);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(MonitorServer, RealEngineFeedsRowsCountersBannerAndPopupQueue) {
    ServerFixture f;
    CCorvaneDoc interfaceSettings;
    interfaceSettings.popupSeconds = 5;
    f.app.settings.Replace(interfaceSettings);

    // The engine's own settings drop events older than a minute, and one
    // stored line already is: its removal arrives as "Delete:".
    CCorvaneDoc engineSettings;
    engineSettings.removalAge.fill(1);
    engineSettings.removalUnit.fill(kUnitMinutes);
    ASSERT_TRUE(WriteSettingsFile(f.dir.path() + "/Corvane.ini", engineSettings));
    const long old = static_cast<long>(std::time(nullptr)) - 7200;
    const EventRecord stale{std::to_string(old), "User.Warning", "10.9.9.9", "old, with comma"};
    {
        std::ofstream(f.dir.path() + "/" + DailyLogFileName(old), std::ios::binary)
            << FormatLogLine(stale);
    }

    ASSERT_TRUE(f.Start());
    const int port = FreeUdpPort();
    EngineProcess engine(f.dir.path(), port);
    ASSERT_TRUE(engine.Started());
    ASSERT_TRUE(f.list.WaitForCalls(1))
        << ReadFile(f.dir.path() + "/engine-stderr.txt")
        << std::filesystem::exists(f.dir.path() + "/" + DailyLogFileName(old));

    UdpSender udp(port);
    ASSERT_TRUE(udp.Send("<34>Oct 11 22:14:15 mymachine su: 'su root' failed"));
    ASSERT_TRUE(udp.Send("<14>plain, informational"));
    ASSERT_TRUE(udp.Send("<191>debug text"));
    ASSERT_TRUE(f.list.WaitForCalls(4)) << ReadFile(f.dir.path() + "/engine-stderr.txt");

    auto calls = f.list.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_FALSE(calls[0].first);
    EXPECT_EQ(calls[0].second, stale);
    std::vector<std::string> priorities;
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_TRUE(calls[i].first);
        EXPECT_EQ(calls[i].second.host, "127.0.0.1");
        priorities.push_back(calls[i].second.priority);
    }
    EXPECT_EQ(priorities, (std::vector<std::string>{"Security.Critical", "User.Informational",
                                                    "Local7.Debug"}));
    EXPECT_EQ(calls[2].second.message, "plain, informational");

    EXPECT_EQ(f.Count(SeverityClass::Critical), 1);
    EXPECT_EQ(f.Count(SeverityClass::Information), 1);
    EXPECT_EQ(f.Count(SeverityClass::Debug), 1);
    EXPECT_EQ(f.Count(SeverityClass::Warning), -1);  // removed, never loaded here
    EXPECT_EQ(ComputeHomeStatus(f.app, "").level, 2);

    ASSERT_EQ(f.app.popupQueue.Size(), 3u);
    EXPECT_EQ(f.app.popupQueue.Pop()->priority, "Security.Critical");  // the first added
}

TEST(MonitorServer, PeersAreCheckedByUserAndGroup) {
    ServerFixture f;
    // Let any user reach the socket file, so only the peer check decides.
    ASSERT_EQ(::chown(f.dir.path().c_str(), 0, 4242), 0);
    ASSERT_EQ(::chmod(f.dir.path().c_str(), 0755), 0);
    ASSERT_TRUE(f.Start());
    ASSERT_EQ(::chmod(f.Socket().c_str(), 0666), 0);

    EXPECT_EQ(PeerAs(65534, 65534, f.Socket()), 0);  // foreign user, foreign group: refused
    EXPECT_EQ(f.Count(SeverityClass::Emergency), 0);
    EXPECT_EQ(PeerAs(65534, 4242, f.Socket()), 1);  // the data folder's group: served
    ASSERT_TRUE(f.list.WaitForCalls(1));
    EXPECT_EQ(f.Count(SeverityClass::Emergency), 1);
    EXPECT_EQ(f.list.Calls().size(), 1u);
}

TEST(MonitorServer, MessageWithoutPrefixIsIgnored) {
    ServerFixture f;
    ASSERT_TRUE(f.Start());
    int fd = Connect(f.Socket());
    ASSERT_GE(fd, 0);
    for (std::string_view m :
         {"Hello", "xAdd:1,Security.Critical,h,m", "Add:2,Kernel.Notice,h,m"}) {
        ASSERT_EQ(::send(fd, m.data(), m.size(), MSG_NOSIGNAL), static_cast<ssize_t>(m.size()));
    }
    ASSERT_TRUE(f.list.WaitForCalls(1));
    ::close(fd);
    EXPECT_EQ(f.list.Calls().size(), 1u);
    EXPECT_EQ(f.Count(SeverityClass::Critical), 0);
    EXPECT_EQ(f.Count(SeverityClass::Notice), 1);
}

TEST(MonitorServer, SocketPathRules) {
    {
        // A socket left by a dead window is replaced.
        ServerFixture f;
        const int stale = BindUnix(f.Socket(), SOCK_SEQPACKET);
        ASSERT_GE(stale, 0);
        ::close(stale);
        std::string error;
        ASSERT_TRUE(Worked(f.Start(), error)) << error;
        int c = Connect(f.Socket());
        ASSERT_GE(c, 0);
        ::send(c, "Add:1,a,b,c", 11, MSG_NOSIGNAL);
        EXPECT_TRUE(f.list.WaitForCalls(1));
        ::close(c);

        // A second server on a live socket refuses and leaves it working.
        CSyslogScanThread second(f.app, f.list, f.Socket(), f.app.monitorStop);
        EXPECT_FALSE(Worked(second.Start(), error));
        EXPECT_NE(error.find("already listens"), std::string::npos) << error;
        EXPECT_GE(c = Connect(f.Socket()), 0);
        ::close(c);

        // Stopping removes the socket, so nothing stale is left at exit.
        f.app.monitorStop.Set();
        f.server->Join();
        EXPECT_FALSE(std::filesystem::exists(f.Socket()));
    }
    {
        // A socket that took our path's place meanwhile is not ours to remove.
        ServerFixture f;
        std::string error;
        ASSERT_TRUE(Worked(f.Start(), error)) << error;
        ASSERT_EQ(::unlink(f.Socket().c_str()), 0);
        const int fd = BindUnix(f.Socket(), SOCK_SEQPACKET);
        ASSERT_GE(fd, 0);
        f.app.monitorStop.Set();
        f.server->Join();
        EXPECT_TRUE(std::filesystem::exists(f.Socket()));
        ::close(fd);
    }
    {
        // Something that is no socket is never removed.
        ServerFixture f;
        std::ofstream(f.Socket()) << "keep me";
        std::string error;
        EXPECT_FALSE(Worked(f.Start(), error));
        EXPECT_EQ(ReadFile(f.Socket()), "keep me");
    }
}

// The group reaches the monitor socket whatever the umask of the window.
TEST(MonitorServer, SocketIsSharedWithTheGroupUnderAnyUmask) {
    ServerFixture f;
    const pid_t child = ::fork();
    if (child == 0) {
        ::umask(077);
        CSyslogScanThread server(f.app, f.list, f.Socket(), f.app.monitorStop);
        if (!server.Start()) ::_exit(1);
        struct stat st {};
        const bool shared = ::lstat(f.Socket().c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
                            (st.st_mode & 0777) == 0660;
        f.app.monitorStop.Set();
        server.Join();
        ::_exit(shared ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(MonitorServer, TheEngineTellsHowManyEventsItsExcludeFiltersDroppedToday) {
    ServerFixture f;
    CCorvaneDoc engineSettings;
    engineSettings.excludeFilters["debug"] = {"255.255.255.255", "32", "nothing", "Debug",
                                              "nothing"};
    ASSERT_TRUE(WriteSettingsFile(f.dir.path() + "/Corvane.ini", engineSettings));
    ASSERT_TRUE(f.Start());
    const int port = FreeUdpPort();
    EngineProcess engine(f.dir.path(), port);
    ASSERT_TRUE(engine.Started());

    UdpSender udp(port);
    const std::string today = LocalDayText(std::time(nullptr));
    int sent = 0;
    // Until the engine is bound: every round sends one kept and two dropped events.
    ASSERT_TRUE(WaitFor(
        [&] {
            if (sent++ % 20 == 0) {
                udp.Send("<14>kept");
                udp.Send("<15>dropped");
                udp.Send("<191>dropped too");
            }
            return f.app.ExcludedOn(today) > 0 && !f.list.Calls().empty();
        },
        std::chrono::seconds(20)))
        << ReadFile(f.dir.path() + "/engine-stderr.txt");
    const size_t kept = f.list.Calls().size();
    EXPECT_TRUE(WaitFor([&] { return f.app.ExcludedOn(today) == 2 * f.list.Calls().size(); }))
        << f.app.ExcludedOn(today) << " excluded, " << kept << " kept";
    EXPECT_EQ(f.Count(SeverityClass::Debug), 0);
    EXPECT_EQ(ComputeHomeStatus(f.app, "").excludedToday, f.app.ExcludedOn(today));
}
