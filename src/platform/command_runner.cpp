/*
 * Runs an external program without a shell, collects its standard output and standard error into a
 * CommandResult, and kills it at a deadline; DescribeFailure turns such a result into one message
 * line. RunCommand creates two close-on-exec pipes and spawns the child with its stdout and stderr
 * on their write ends. It then closes those ends in the parent and polls the read ends until both
 * reach end of file or the deadline passes. Last, it reaps the child with waitpid to read the exit
 * status.
 */
#include "platform/command_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace corvane::platform {

namespace {

// Owns both ends of a pipe. O_CLOEXEC keeps the parent's ends out of other programs it starts,
// while the spawn's dup2 onto 1 and 2 gives the child copies without that flag. Close accepts an
// already closed end, so early returns and the destructor can both call it.
struct Pipe {
    int fd[2] = {-1, -1};
    bool Open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
    void Close(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        fd[i] = -1;
    }
    ~Pipe() {
        Close(0);
        Close(1);
    }
};

// Uses the steady clock, so a change of the wall clock cannot stretch or cut the timeout.
long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, int timeoutMs) {
    CommandResult result;
    if (argv.empty()) {
        result.errorText = "empty command";
        return result;
    }
    Pipe out, err;
    if (!out.Open() || !err.Open()) {
        result.errorText = std::strerror(errno);
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A child that reads input gets end of file instead of waiting on the caller's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);

    // The service blocks SIGTERM/SIGHUP for sigwait; a child must not inherit that.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent must drop its write ends, or the read ends never see end of file and the loop
    // would only end at the deadline.
    out.Close(1);
    err.Close(1);
    // posix_spawnp returns its error number instead of setting errno, so strerror takes rc.
    if (rc != 0) {
        result.errorText = argv[0] + ": " + std::strerror(rc);
        return result;
    }
    result.started = true;

    // Example: a timeoutMs of 120000 starting at 5000 ms gives a deadline of 125000, and each pass
    // polls only for what is left.
    const long long deadline = NowMs() + timeoutMs;
    pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.output, &result.errorText};
    // Counts the pipes not yet at end of file. The loop ends once the child has closed both,
    // normally when it exits, or at the deadline.
    int open = 2;
    while (open > 0) {
        const long long left = deadline - NowMs();
        if (left <= 0) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        int n = ::poll(fds, 2, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        for (int i = 0; i < 2; ++i) {
            // A retired entry has fd -1, which poll ignores and reports with revents 0.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buf[4096];
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                sinks[i]->append(buf, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }

    int status = 0;
    // Runs even after a kill, both to reap the child and to read its status; EINTR retries.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A killed or timed-out child keeps exitCode -1, so Succeeded is false.
    if (WIFEXITED(status) && !result.timedOut) result.exitCode = WEXITSTATUS(status);
    // posix_spawnp reports a missing program as exit 127 of the child on some libcs.
    if (result.exitCode == 127 && result.errorText.empty()) {
        result.errorText = argv[0] + ": command not found";
    }
    return result;
}

// Example: argv {"ufw","status"} exiting 1 with stderr "ERROR: need root\n" gives "ufw status:
// exit status 1 (ERROR: need root)".
std::string DescribeFailure(const std::vector<std::string>& argv, const CommandResult& result) {
    std::string line;
    for (const std::string& a : argv) {
        if (!line.empty()) line += ' ';
        line += a;
    }
    // A program that never started has only the spawn reason in errorText.
    if (!result.started) return line + ": " + result.errorText;
    if (result.timedOut) return line + ": timed out";
    // Trailing line ends are cut so the reason fits inside the parentheses on one line.
    std::string why = result.errorText;
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
    std::string text = line + ": exit status " + std::to_string(result.exitCode);
    if (!why.empty()) text += " (" + why + ")";
    return text;
}

}  // namespace corvane::platform
