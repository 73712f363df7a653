// Programs run without a shell, with a time limit and clean signal state.
#include "platform/command_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

using corvane::platform::RunCommand;

// Each element reaches printf as its own argument, so there is no splitting at blanks, no $
// expansion, ';' starts no second command and '*' is not expanded.
TEST(CommandRunner, ArgumentsReachTheProgramUnsplitAndUnexpanded) {
    const auto result = RunCommand({"printf", "[%s]", "a b", "$HOME", "x;rm -rf /", "*"});
    ASSERT_TRUE(result.Succeeded()) << result.errorText;
    EXPECT_EQ(result.output, "[a b][$HOME][x;rm -rf /][*]");
}

TEST(CommandRunner, ExitStatusStderrAndMissingProgram) {
    // The exit status and stderr are both captured, and DescribeFailure puts them together as
    // "exit status 3 (oops)".
    auto failed = RunCommand({"sh", "-c", "echo oops >&2; exit 3"});
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_EQ(failed.errorText, "oops\n");
    EXPECT_FALSE(failed.Succeeded());
    EXPECT_NE(corvane::platform::DescribeFailure({"sh"}, failed).find("exit status 3 (oops)"),
              std::string::npos);

    // Even a program that cannot be started is reported by name in errorText.
    auto missing = RunCommand({"corvane-no-such-program-xyz"});
    EXPECT_FALSE(missing.Succeeded());
    EXPECT_NE(missing.errorText.find("corvane-no-such-program-xyz"), std::string::npos);
}

TEST(CommandRunner, TimeLimitKillsTheChild) {
    // The limit of 100 is far below the 30-second sleep, so the child must be killed.
    auto result = RunCommand({"sleep", "30"}, 100);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.Succeeded());
}

// The service blocks SIGTERM for sigwait; a child must still be stoppable.
TEST(CommandRunner, ChildDoesNotInheritBlockedSignals) {
    // SIGTERM is blocked in this thread only while the child runs. If the child kept that mask,
    // the shell would survive its own kill and exit 0; exitCode -1 marks death by a signal.
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, &old);
    auto result = RunCommand({"sh", "-c", "kill -TERM $$; exit 0"}, 10000);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, -1) << "the child should have died of SIGTERM";
}
