#pragma once

// Starting the real program and peers (servers, senders) from tests and
// benchmarks.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace corvane::testing {

struct SpawnOptions {
    // argv[0] is the program: a path, or a name looked up on PATH.
    std::vector<std::string> argv{};
    // "NAME=value" entries that replace inherited variables of the same name.
    std::vector<std::string> env{};
    // Inherited variables whose names start with one of these are dropped.
    std::vector<std::string> dropEnvPrefixes{};
    // Files the standard streams come from and go to (output files are
    // created with mode 0600); empty: inherited.
    std::string stdinPath{};
    std::string stdoutPath{};
    std::string stderrPath{};
    bool appendOutput = false;    // else the output files are truncated
    bool stderrToStdout = false;  // both streams into stdoutPath
    // Descriptors of ours the child must not inherit (say, our end of a pipe).
    std::vector<int> closeFds{};
    // Descriptors of ours that become the child's stdin and stdout (pipe
    // ends); -1: as the paths above say.
    int stdinFd = -1;
    int stdoutFd = -1;
};

// The environment a child gets: `env` first, then every inherited variable
// that it neither replaces nor drops.
inline std::vector<std::string> ChildEnvironment(const SpawnOptions& options) {
    std::vector<std::string> env = options.env;
    for (char** e = environ; *e; ++e) {
        const std::string_view v = *e;
        bool keep = true;
        for (const auto& o : options.env) {
            const std::string_view name = std::string_view(o).substr(0, o.find('=') + 1);
            if (v.starts_with(name)) keep = false;
        }
        for (const auto& prefix : options.dropEnvPrefixes) {
            if (v.starts_with(prefix)) keep = false;
        }
        if (keep) env.emplace_back(v);
    }
    return env;
}

// Starts the process without waiting for it. Returns its pid, -1 on failure.
inline pid_t SpawnProcess(const SpawnOptions& options) {
    if (options.argv.empty()) return -1;
    std::vector<std::string> env = ChildEnvironment(options);
    std::vector<std::string> words = options.argv;
    std::vector<char*> envp, argv;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    for (auto& a : words) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int outputFlags = O_WRONLY | O_CREAT | (options.appendOutput ? O_APPEND : O_TRUNC);
    for (int fd : options.closeFds) posix_spawn_file_actions_addclose(&actions, fd);
    if (options.stdinFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.stdinFd, 0);
    else if (!options.stdinPath.empty())
        posix_spawn_file_actions_addopen(&actions, 0, options.stdinPath.c_str(), O_RDONLY, 0);
    if (options.stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.stdoutFd, 1);
    else if (!options.stdoutPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, options.stdoutPath.c_str(), outputFlags,
                                         0600);
    if (options.stderrToStdout)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else if (!options.stderrPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, options.stderrPath.c_str(), outputFlags,
                                         0600);
    pid_t pid = -1;
    const int rc = words[0].find('/') == std::string::npos
                       ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data())
                       : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits up to `limit` for the process to end and reaps it; true (with its
// wait status in `status`) when it ended.
inline bool WaitProcess(pid_t pid, std::chrono::milliseconds limit, int* status = nullptr) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int st = 0;
        if (::waitpid(pid, &st, WNOHANG) == pid) {
            if (status) *status = st;
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// SIGKILL, as a crash, and reaps it.
inline void KillProcess(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// SIGTERM, and SIGKILL when it has not ended within `grace`; reaps it.
inline void StopProcess(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(20)) {
    ::kill(pid, SIGTERM);
    if (!WaitProcess(pid, grace)) KillProcess(pid);
}

// A process a test started. Whatever still runs when it goes is killed, as
// in a crash, and reaped.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { Kill(); }
    ChildProcess(ChildProcess&& other) noexcept
        : pid_(std::exchange(other.pid_, -1)), status_(other.status_) {}
    ChildProcess& operator=(ChildProcess&&) = delete;

    bool Start(const SpawnOptions& options) {
        Kill();
        pid_ = SpawnProcess(options);
        status_ = -1;
        return pid_ > 0;
    }
    // True once it has ended (or never ran); then status() is its wait status.
    bool Exited() {
        if (pid_ <= 0) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = status;
        pid_ = -1;
        return true;
    }
    int status() const { return status_; }  // -1 until it ended by itself
    void Signal(int sig) const {
        if (pid_ > 0) ::kill(pid_, sig);
    }
    // SIGTERM, and SIGKILL when it has not ended within `grace`.
    void Stop(std::chrono::milliseconds grace = std::chrono::seconds(20)) {
        if (pid_ <= 0) return;
        Signal(SIGTERM);
        const auto end = std::chrono::steady_clock::now() + grace;
        while (!Exited() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Kill();
    }
    void Kill() {
        if (pid_ <= 0) return;
        KillProcess(pid_);
        pid_ = -1;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// A peer the test talks to line by line over its stdin and stdout (a
// scripted server, a service whose start line it waits for). Stopped when it
// goes: SIGTERM, then SIGKILL after two seconds.
class PipedProcess {
public:
    // stderr goes to `stderrPath`, or nowhere when it is empty; `env` as in
    // SpawnOptions.
    explicit PipedProcess(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env = {},
                          const std::string& stderrPath = "") {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        process_.Start({.argv = argv,
                        .env = env,
                        .stderrPath = stderrPath.empty() ? "/dev/null" : stderrPath,
                        .stdinFd = in[0],
                        .stdoutFd = out[1]});
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~PipedProcess() {
        if (in_ >= 0) ::close(in_);
        if (out_ >= 0) ::close(out_);
        process_.Stop(std::chrono::seconds(2));
    }
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;

    // One line of its stdout (without CR LF) within the wait; false at its
    // end or on time-out.
    bool ReadLine(std::string* line, int milliseconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            const size_t nl = pending_.find('\n');
            if (nl != std::string::npos) {
                *line = pending_.substr(0, nl);
                if (!line->empty() && line->back() == '\r') line->pop_back();
                pending_.erase(0, nl + 1);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  end - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0 || out_ < 0) return false;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
            char buf[4096];
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0) return false;
            pending_.append(buf, static_cast<size_t>(n));
        }
    }
    void Write(const std::string& text) {
        if (in_ < 0) return;
        const ssize_t n = ::write(in_, text.data(), text.size());
        (void)n;  // a peer that is gone shows in the next ReadLine
    }
    // Ends it at once, as a crash would.
    void Kill() { process_.Kill(); }
    pid_t pid() const { return process_.pid(); }

private:
    ChildProcess process_;
    int in_ = -1, out_ = -1;
    std::string pending_;
};

// Runs a program and waits; true when it exits with 0. Output goes to `log`.
inline bool RunProgram(const std::vector<std::string>& args, const std::string& log = "/dev/null",
                       const std::string& input = "/dev/null") {
    const pid_t pid = SpawnProcess({.argv = args,
                                    .stdinPath = input,
                                    .stdoutPath = log,
                                    .appendOutput = true,
                                    .stderrToStdout = true});
    if (pid < 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace corvane::testing
