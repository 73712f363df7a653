/*
 * Tests GraphicalSessionEnvironment, which builds the environment lines a program needs to reach a
 * user's graphical session. Its sources are a fake tree of logind session files, per-user runtime
 * folders, /proc entries and a utmp file, all under one temporary folder and named through
 * SessionSources. The fixture writes the session files, binds real stream sockets where the bus or
 * display socket would be, and writes NUL-separated environ files. Each test compares the result
 * with a list in name order. Fake processes can only be given an owner when the test runs as root.
 */
#include "platform/user_session.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utmpx.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/files.h"
#include "support/local_socket.h"

using namespace corvane::platform;
namespace fs = std::filesystem;

namespace {

// A fixed uid, used both by runtime() and in the session files. It does not need to exist on the
// machine.
constexpr uid_t kUid = 4321;

// A fake /run/systemd/sessions, /run/user, /proc and utmp under one folder.
class SessionWorld : public ::testing::Test {
protected:
    // Every source is pointed into the temporary folder before any test writes. The runtime folder
    // for kUid is created here so that sockets can be bound inside it.
    void SetUp() override {
        sources_.logindSessions = (root_ / "sessions").string();
        sources_.runtimeBase = (root_ / "user").string();
        sources_.procDir = (root_ / "proc").string();
        sources_.utmpFile = (root_ / "utmp").string();
        fs::create_directories(sources_.logindSessions);
        fs::create_directories(runtime());
        fs::create_directories(sources_.procDir);
    }
    void TearDown() override {
        // The bound sockets stay open until teardown, so they are still present while Env()
        // inspects the runtime folder.
        for (int fd : sockets_) close(fd);
    }

    std::string runtime() const { return sources_.runtimeBase + "/" + std::to_string(kUid); }

    void Session(const std::string& id, const std::string& body) {
        std::ofstream(sources_.logindSessions + "/" + id) << body;
    }
    void Socket(const std::string& path) {
        const int fd = corvane::testing::BindUnix(path, SOCK_STREAM);
        ASSERT_GE(fd, 0) << path;
        sockets_.push_back(fd);
    }
    void Process(int pid, uid_t owner, const std::vector<std::string>& env) {
        const std::string dir = sources_.procDir + "/" + std::to_string(pid);
        fs::create_directories(dir);
        // environ is written as entries each ended by a NUL byte, the same layout as a /proc
        // environ file.
        std::ofstream out(dir + "/environ", std::ios::binary);
        for (const auto& e : env) out << e << '\0';
        out.close();
        // chown works only as root. Otherwise each folder stays owned by the test user, which is
        // why the Wayland test skips without root.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(dir.c_str(), owner, 0), 0);
        }
    }

    // Always asks about kUid under the name "alice".
    std::vector<std::string> Env() { return GraphicalSessionEnvironment(kUid, "alice", sources_); }

    // Declaration order matters: root_ is initialised from folder_, so folder_ must come first.
    corvane::testing::TempDir folder_{"corvane-sess"};
    fs::path root_ = folder_.path();
    SessionSources sources_;
    std::vector<int> sockets_;
};

}  // namespace

// DISPLAY is taken from the session file. The bus socket present in the runtime folder adds
// DBUS_SESSION_BUS_ADDRESS.
TEST_F(SessionWorld, ActiveX11SessionGivesItsDisplayRuntimeFolderAndBus) {
    Session("c7", "UID=" + std::to_string(kUid) +
                      "\nUSER=alice\nACTIVE=1\nSTATE=active\nTYPE=x11\n"
                      "DISPLAY=:1\n");
    Socket(runtime() + "/bus");
    std::vector<std::string> expected{"DBUS_SESSION_BUS_ADDRESS=unix:path=" + runtime() + "/bus",
                                      "DISPLAY=:1", "XDG_RUNTIME_DIR=" + runtime()};
    EXPECT_EQ(Env(), expected);
}

TEST_F(SessionWorld, WaylandSessionTakesItsProcessEnvironmentAndSocket) {
    if (geteuid() != 0) GTEST_SKIP() << "owning fake processes needs root";
    Session("3", "UID=" + std::to_string(kUid) + "\nSTATE=active\nACTIVE=1\nTYPE=wayland\n");
    Socket(runtime() + "/wayland-0");
    // Only pid 300 is owned by kUid and carries XDG_SESSION_ID=3. So DISPLAY=:0 and XAUTHORITY
    // come from it, while :5 and :6 are ignored. The wayland-0 socket supplies WAYLAND_DISPLAY.
    Process(100, kUid, {"XDG_SESSION_ID=9", "DISPLAY=:5"});  // another session
    Process(200, 0, {"XDG_SESSION_ID=3", "DISPLAY=:6"});     // another user
    Process(300, kUid, {"XDG_SESSION_ID=3", "DISPLAY=:0", "XAUTHORITY=/run/x"});
    std::vector<std::string> expected{"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0",
                                      "XAUTHORITY=/run/x", "XDG_RUNTIME_DIR=" + runtime()};
    EXPECT_EQ(Env(), expected);
}

// Each session is excluded for its own reason: a tty type, a closing and inactive state, or
// another uid. The result is empty.
TEST_F(SessionWorld, TextOrInactiveSessionsOrOtherUsersGiveNothing) {
    Session("1", "UID=" + std::to_string(kUid) + "\nSTATE=active\nACTIVE=1\nTYPE=tty\n");
    Session("2",
            "UID=" + std::to_string(kUid) + "\nSTATE=closing\nACTIVE=0\nTYPE=x11\nDISPLAY=:0\n");
    Session("4", "UID=1\nSTATE=active\nACTIVE=1\nTYPE=x11\nDISPLAY=:0\n");
    EXPECT_TRUE(Env().empty());
}

TEST_F(SessionWorld, UtmpIsTheFallbackWithoutLogind) {
    // With no sessions folder, logind counts as absent and utmp is read instead. Process 555
    // exists in the fake /proc.
    fs::remove_all(sources_.logindSessions);
    Process(555, 0, {});
    std::ofstream out(sources_.utmpFile, std::ios::binary);
    // Each entry is written as a raw utmpx struct. The zero-initialised struct pads names shorter
    // than their fields with NULs.
    auto record = [&](short type, const char* user, const char* line, pid_t pid) {
        utmpx r{};
        r.ut_type = type;
        std::strncpy(r.ut_user, user, sizeof r.ut_user);
        std::strncpy(r.ut_line, line, sizeof r.ut_line);
        r.ut_pid = pid;
        out.write(reinterpret_cast<const char*>(&r), sizeof r);
    };
    // Only the last record survives. pts/0 is not a display line, pid 999 has no /proc entry,
    // DEAD_PROCESS is not a login, and bob is another user.
    record(USER_PROCESS, "alice", "pts/0", 555);  // a terminal, not a display
    record(USER_PROCESS, "alice", ":3", 999);     // its process is gone
    record(DEAD_PROCESS, "alice", ":4", 555);
    record(USER_PROCESS, "bob", ":5", 555);
    record(USER_PROCESS, "alice", ":0", 555);
    out.close();
    std::vector<std::string> expected{"DISPLAY=:0", "XDG_RUNTIME_DIR=" + runtime()};
    EXPECT_EQ(Env(), expected);
}
