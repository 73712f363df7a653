// One interface process per user, tried with real processes: this test
// program runs itself again as the competing processes.
#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/engine_test_util.h"
#include "test_user.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Child role: become primary and log each show request to <folder>/shown, or
// ask the primary to show itself. Exit 0 primary-done, 10 secondary-confirmed,
// 11 secondary-unanswered, 12 lock failure.
int RunChild(const std::string& folder) {
    platform::SingleInstance instance(folder);
    const Result<bool> primary = instance.TryBecomePrimary();
    if (primary.value_or(false)) {
        std::ofstream(folder + "/ready") << ::getpid();
        for (;;) {
            pollfd p{instance.NotifyFd(), POLLIN, 0};
            if (::poll(&p, 1, 20000) != 1) return 0;
            for (auto request : instance.TakeRequests()) {
                if (request == platform::InstanceRequest::Show)
                    std::ofstream(folder + "/shown", std::ios::app) << "show\n";
            }
        }
    }
    if (!primary) return 12;
    return instance.AskPrimaryToShow() ? 10 : 11;
}

const int kChildHook = [] {
    if (const char* folder = std::getenv("CORVANE_TEST_INSTANCE_FOLDER"))
        std::_Exit(RunChild(folder));
    return 0;
}();

pid_t SpawnChild(const std::string& folder) {
    return corvane::testing::SpawnProcess(
        {.argv = {"/proc/self/exe"}, .env = {"CORVANE_TEST_INSTANCE_FOLDER=" + folder}});
}

int ExitCode(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(SingleInstance, SecondProcessBringsTheFirstForwardAndEnds) {
    (void)kChildHook;
    TempDir dir;
    const pid_t primary = SpawnChild(dir.path());
    ASSERT_TRUE(WaitFor([&] { return !ReadFile(dir.path() + "/ready").empty(); }));

    EXPECT_EQ(ExitCode(SpawnChild(dir.path())), 10);
    EXPECT_EQ(ExitCode(SpawnChild(dir.path())), 10);
    // The primary answers first and acts after.
    EXPECT_TRUE(WaitFor([&] { return ReadFile(dir.path() + "/shown") == "show\nshow\n"; }))
        << ReadFile(dir.path() + "/shown");

    // A primary that dies leaves no lock behind: the next start is primary.
    ::kill(primary, SIGKILL);
    ::waitpid(primary, nullptr, 0);
    ::unlink((dir.path() + "/ready").c_str());
    const pid_t next = SpawnChild(dir.path());
    ASSERT_TRUE(WaitFor([&] { return !ReadFile(dir.path() + "/ready").empty(); }));
    EXPECT_EQ(ExitCode(SpawnChild(dir.path())), 10);
    ::kill(next, SIGKILL);
    ::waitpid(next, nullptr, 0);
}

TEST(SingleInstance, RuntimeFolderIsPrivate) {
    TempDir dir;
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(platform::RuntimeFolder().value_or(""), dir.path());
    // Not ours or not a folder: fall back to a private folder under /tmp.
    ::setenv("XDG_RUNTIME_DIR", (dir.path() + "/missing").c_str(), 1);
    const std::string fallback = platform::RuntimeFolder().value_or("");
    EXPECT_EQ(fallback, "/tmp/corvane-" + std::to_string(::getuid()));
    struct stat st {};
    ASSERT_EQ(::stat(fallback.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(SingleInstance, PeerOfAnotherUserIsNotAnswered) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    std::string why;
    const TestUser* user = UnprivilegedUser(&why);
    ASSERT_NE(user, nullptr) << why;
    TempDir dir;
    platform::SingleInstance primary(dir.path());
    ASSERT_TRUE(primary.TryBecomePrimary().value_or(false));
    ::chmod(dir.path().c_str(), 0777);
    ::chmod(primary.SocketPath().c_str(), 0777);
    std::atomic<bool> done{false};
    // Answer requests until the other user's process gives up.
    std::thread answering([&] {
        while (!done) {
            EXPECT_TRUE(primary.TakeRequests().empty());
            ::usleep(10000);
        }
    });
    const int rc = RunAsUser(*user, [&] {
        platform::SingleInstance other(dir.path());
        return other.AskPrimaryToShow() ? 0 : 1;
    });
    done = true;
    answering.join();
    EXPECT_EQ(rc, 1);
}

// Without XDG_RUNTIME_DIR (as under sudo) and with /tmp/corvane-<uid> made by
// someone else, the window used to crash writing the reason into a member
// that was not constructed yet.
TEST(SingleInstance, ForeignFallbackFolderIsRefusedWithItsReason) {
    std::string why;
    const TestUser* user = UnprivilegedUser(&why);
    ASSERT_NE(user, nullptr) << why;
    const std::string fallback = "/tmp/corvane-" + std::to_string(user->uid);
    if (::geteuid() == 0) {
        std::filesystem::remove_all(fallback);
        ASSERT_EQ(::mkdir(fallback.c_str(), 0755), 0);  // root's, not the user's
    } else {
        struct stat st {};
        if (::lstat(fallback.c_str(), &st) != 0 || st.st_uid == ::getuid()) {
            GTEST_SKIP() << "needs root to make a folder of someone else";
        }
    }
    for (int round = 0; round < 20; ++round) {
        const int rc = RunAsUser(*user, [&] {
            ::unsetenv("XDG_RUNTIME_DIR");
            platform::SingleInstance instance;
            const Result<bool> primary = instance.TryBecomePrimary();
            if (primary.value_or(false)) return 1;
            return primary.error() == fallback + " is not a private folder of this user" ? 0 : 2;
        });
        ASSERT_EQ(rc, 0) << "round " << round;
    }
    if (::geteuid() == 0) ::rmdir(fallback.c_str());
}
