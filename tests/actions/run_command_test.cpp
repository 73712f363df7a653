/*
 * Tests how a configured run command becomes a started program. SplitCommandWords breaks the
 * command text into words, CActionDispatch hands an accepted event to CActionWorkers, and
 * CSyslogThreadRun starts one program against a shared ProgramSlots pool. An ArgvRecorder program
 * placed in a temp folder records each run's arguments, uid, blocked-signal mask and pid, and the
 * tests compare those records. The RunAsUser fixture creates a real local account so the run-as
 * path can be checked with right, wrong and empty passwords.
 */
#include "actions/run_command.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>

#include <map>
#include <random>
#include <set>

#include "action_test_util.h"
#include "actions/action_workers.h"
#include "engine/dispatch.h"
#include "test_user.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

AcceptedEvent Event(std::string message) {
    AcceptedEvent ev;
    ev.record = {"1700000000", "User.Warning", "10.0.0.7", std::move(message)};
    ev.address = "10.0.0.7";
    return ev;
}

// Only runCommand is set, so the other fields keep their defaults, under which the action fires on
// the test event.
CCorvaneDoc WithRunAction(const std::string& runCommand) {
    CCorvaneDoc doc;
    CActionItem action;
    action.runCommand = runCommand;
    doc.actions["run"] = action;
    return doc;
}

}  // namespace

// In these cases quoted parts join with adjacent text ("x\"y z\"w" gives one word), and single
// quotes keep "$" and backslashes literal. Inside double quotes a backslash escapes only a quote
// or a backslash, so "\\n" stays. An unterminated quote still yields its text, and a lone trailing
// backslash is kept.
TEST(SplitCommandWords, FollowsShellQuoting) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"-h $host -m $message", {"-h", "$host", "-m", "$message"}},
        {"  a   b  ", {"a", "b"}},
        {"\"/opt/my tools/run\" --x", {"/opt/my tools/run", "--x"}},
        {"'it''s' \"a\"\"b\"", {"its", "ab"}},
        {"'$host \\ \"q\"'", {"$host \\ \"q\""}},
        {"\"say \\\"hi\\\" \\\\ \\n\"", {"say \"hi\" \\ \\n"}},
        {"a\\ b c\\\\d", {"a b", "c\\d"}},
        {"\"\" ''", {"", ""}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"unterminated word", {"unterminated word"}},
        {"'unterminated", {"unterminated"}},
        {"trailing\\", {"trailing\\"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitCommandWords(c.text), c.words) << c.text;
}

TEST(RunCommand, HostileMessageReachesTheProgramAsOneArgumentByteForByte) {
    TempDir dir("corvane-act", 0755);
    ArgvRecorder recorder(dir.path());
    // The message holds shell operators, quotes, a literal $host and a tab. It must arrive unsplit
    // and unexpanded, which shows that variables are substituted after the text is split into
    // words.
    const std::string hostile =
        "a \"b\" 'c'; $(id) `id` && rm -rf /nonexistent | cat > /tmp/x \\ * $host \t end";
    // The single quotes keep the program path one word. "fixed" becomes the first argument, and
    // the double-quoted "-p=$priority" shows substitution inside a larger word.
    CCorvaneDoc doc = WithRunAction("'" + recorder.program.string() +
                                    "' fixed;-h $host -m $message \"-p=$priority\";;;;");
    // The service blocks its stop signals in every thread; programs it starts
    // must still get them.
    sigset_t stopSignals, old;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // Threads created after this call inherit the blocked SIGTERM and SIGHUP, as they would in the
    // service. The all-zero blockedSignals check below then shows that the child's mask was
    // cleared before the program ran.
    pthread_sigmask(SIG_BLOCK, &stopSignals, &old);
    {
        // The scope ends, destroying the workers, while the signals are still blocked; only then
        // is the old mask restored.
        CActionWorkers workers;
        CActionDispatch(workers).OnEventAccepted(Event(hostile), doc);
        ASSERT_TRUE(recorder.WaitForRuns(1));
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);

    auto runs = recorder.Runs();
    ASSERT_EQ(runs.size(), 1u);
    std::vector<std::string> expected{"fixed", "-h", "10.0.0.7", "-m", hostile, "-p=User.Warning"};
    EXPECT_EQ(runs[0].args, expected);
    // No run-as user is set, so the program runs under the test's own uid.
    EXPECT_EQ(runs[0].uid, static_cast<long>(getuid()));
    EXPECT_EQ(runs[0].blockedSignals, "0000000000000000");
    // Reaped: no zombie is left behind.
    EXPECT_TRUE(WaitFor([&] { return !fs::exists("/proc/" + std::to_string(runs[0].pid)); },
                        std::chrono::seconds(20)));
}

// Of the four actions, two fire. One names a program that does not exist, and one is switched off
// with enabled = 0. A set is compared because the workers run actions in no fixed order.
TEST(RunCommand, TwoActionsFireForOneEventAndMissingProgramsAreDropped) {
    TempDir dir("corvane-act", 0755);
    ArgvRecorder recorder(dir.path());
    CCorvaneDoc doc;
    CActionItem first, second, missing, disabled;
    first.runCommand = recorder.program.string() + ";first $message;;;;";
    second.runCommand = recorder.program.string() + ";second;;;;";
    missing.runCommand = dir.path() + "/no-such-program;x;;;;";
    disabled.runCommand = recorder.program.string() + ";disabled;;;;";
    disabled.enabled = 0;
    doc.actions = {{"1", first}, {"2", second}, {"3", missing}, {"4", disabled}};
    CActionWorkers workers;
    CActionDispatch(workers).OnEventAccepted(Event("m"), doc);
    ASSERT_TRUE(recorder.WaitForRuns(2));
    // Waiting until no program is running gives any extra run time to appear in the recorder
    // before the comparison.
    ASSERT_TRUE(WaitFor([&] { return workers.RunningPrograms() == 0; }, std::chrono::seconds(20)));
    std::set<std::vector<std::string>> seen;
    for (const auto& run : recorder.Runs()) seen.insert(run.args);
    std::set<std::vector<std::string>> expected{{"first", "m"}, {"second"}};
    EXPECT_EQ(seen, expected);
}

// A child forked by the test exits with status 7 after 200 ms while five programs start through
// the same slot pool. The test's own waitpid must still collect that child with its status, so
// reaping started programs may take only their own pids.
TEST(RunCommand, ReapingLeavesOtherChildrenToTheirOwnWaiters) {
    TempDir dir("corvane-act", 0755);
    ArgvRecorder recorder(dir.path());
    pid_t mine = fork();
    if (mine == 0) {
        usleep(200 * 1000);
        _exit(7);
    }
    ASSERT_GT(mine, 0);
    auto slots = std::make_shared<ProgramSlots>(8);
    for (int i = 0; i < 5; ++i) {
        // The braces hold the argv, then the run-as user name, an empty third field, and the
        // password. An empty user means the program runs as the caller.
        CSyslogThreadRun({{recorder.program.string(), std::to_string(i)}, "", "", ""}, slots).Run();
    }
    int status = 0;
    ASSERT_EQ(waitpid(mine, &status, 0), mine);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    ASSERT_TRUE(recorder.WaitForRuns(5));
    EXPECT_TRUE(WaitFor([&] { return slots->Running() == 0; }, std::chrono::seconds(20)));
}

// A real local user, created for the test and removed after it.
class RunAsUser : public ::testing::Test {
protected:
    // Creating a user needs root. The pid and random suffix keep names apart between concurrent or
    // leftover runs. The password holds a space, quotes and a semicolon but no colon or newline,
    // which chpasswd's name:password line could not carry.
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "run-as needs root";
#if defined(__SANITIZE_ADDRESS__)
        // ASan's crypt interceptor has no real function when pam_unix loads
        // libcrypt late, and pam_unix then calls a null pointer.
        GTEST_SKIP() << "pam_unix crashes under AddressSanitizer";
#endif
        std::random_device random;
        name_ = "corvt" + std::to_string(getpid()) + "x" + std::to_string(random() % 100000);
        password_ = "Pw-" + std::to_string(random()) + " ;'\"x";
        ASSERT_EQ(std::system(("useradd -M -s /bin/sh " + name_).c_str()), 0);
        // Set right after useradd, so TearDown deletes the account even if a later assertion in
        // SetUp fails.
        created_ = true;
        FILE* chpasswd = popen("chpasswd", "w");
        ASSERT_NE(chpasswd, nullptr);
        std::fprintf(chpasswd, "%s:%s\n", name_.c_str(), password_.c_str());
        ASSERT_EQ(pclose(chpasswd), 0);
        // The uid is looked up so the "right" run can be compared against it.
        passwd* pw = getpwnam(name_.c_str());
        ASSERT_NE(pw, nullptr);
        uid_ = pw->pw_uid;
    }
    void TearDown() override {
        if (created_) std::system(("userdel " + name_ + " 2>/dev/null").c_str());
    }

    // Runs one firing per password, each with that label as its argument, and
    // returns what ran once every started program has ended.
    std::vector<ArgvRecorder::Run> RunAll(
        const std::vector<std::pair<std::string, std::string>>& labelledPasswords) {
        TempDir dir("corvane-act", 0755);
        ArgvRecorder recorder(dir.path());
        auto slots = std::make_shared<ProgramSlots>(4);
        for (const auto& [label, password] : labelledPasswords) {
            CSyslogThreadRun({{recorder.program.string(), label}, name_, "", password}, slots)
                .Run();
        }
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(WaitFor([&] { return slots->Running() == 0; }, std::chrono::seconds(20)));
        return recorder.Runs();
    }

    std::string name_;
    std::string password_;
    uid_t uid_ = 0;
    bool created_ = false;
};

// Three firings go through one pool: a wrong password, the right one, and none. Stderr is captured
// to check the refusal messages.
TEST_F(RunAsUser, RightPasswordRunsAsTheUserARefusedOneIsNeverStarted) {
    ::testing::internal::CaptureStderr();
    const auto runs = RunAll({{"wrong", password_ + "x"}, {"right", password_}, {"none", ""}});
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::map<std::string, long> uidByLabel;
    for (const auto& run : runs) {
        // Each run must have received exactly its own label as its single argument.
        ASSERT_EQ(run.args.size(), 1u);
        uidByLabel[run.args[0]] = run.uid;
    }
    // A wrong password in the service (root) must not run the command as root.
    EXPECT_EQ(uidByLabel.count("wrong"), 0u);
    EXPECT_NE(err.find("user " + name_ + " was not accepted"), std::string::npos) << err;
    EXPECT_NE(err.find("the command is not started"), std::string::npos) << err;
    EXPECT_EQ(uidByLabel["right"], static_cast<long>(uid_));
    // No password: no run-as was asked for; it runs under our own account.
    EXPECT_EQ(uidByLabel["none"], static_cast<long>(getuid()));
}

// In an administrator's window (not root) the command runs as that account.
TEST_F(RunAsUser, WithoutRootTheCommandRunsAsOurOwnAccount) {
    std::string why;
    // UnprivilegedUser returns null and fills why when no such account is available.
    const corvane::testing::TestUser* admin = corvane::testing::UnprivilegedUser(&why);
    ASSERT_NE(admin, nullptr) << why;
    TempDir dir("corvane-act", 0755);
    ArgvRecorder recorder(dir.path());
    // The child only starts the program; this process's reaper thread is not
    // in it, so the program is left to be reaped by init.
    const int rc = corvane::testing::RunAsUser(*admin, [&] {
        auto slots = std::make_shared<ProgramSlots>(4);
        // The password is wrong, yet because this process is not root the program still starts,
        // under the administrator's uid. The root case above refuses such a run instead.
        CSyslogThreadRun({{recorder.program.string(), "window"}, name_, "", password_ + "x"}, slots)
            .Run();
        return 0;
    });
    ASSERT_EQ(rc, 0);
    ASSERT_TRUE(recorder.WaitForRuns(1));
    const auto runs = recorder.Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].uid, static_cast<long>(admin->uid));
}
