/*
 * Starts programs either with posix_spawn or, when an identity is given, with fork and execve
 * after switching groups, group and user. Both paths resolve the program and build the null-ended
 * argv and envp pointer arrays in the parent first. Both give the child its own session, stdin on
 * /dev/null, default signal handling with an empty mask, and no descriptors from 3 up. A
 * process-wide reaper, made on first use with one detached thread, waits for handed-in pids
 * through pidfds and runs each callback after the child is reaped.
 */
#include "platform/spawn.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

extern char** environ;

namespace corvane::platform {
namespace {

// Takes the first "NAME=value" entry whose name matches exactly; the '=' check skips longer names
// that share the prefix, so "PATHX=a" does not answer "PATH". Gives "" when absent or when the
// value is empty.
std::string EnvValue(const std::vector<std::string>& env, std::string_view name) {
    for (const auto& entry : env) {
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
            entry[name.size()] == '=') {
            return entry.substr(name.size() + 1);
        }
    }
    return {};
}

// Resolved in the parent, because the child after fork may only make
// async-signal-safe calls.
std::string ResolveProgram(const std::string& name, const std::vector<std::string>& env) {
    // A name with a slash, relative or absolute, is used as it stands; whether it exists is left
    // to posix_spawn or execve to report.
    if (name.find('/') != std::string::npos) return name;
    std::string path = EnvValue(env, "PATH");
    // An empty or missing PATH in the child's environment falls back to this fixed list, which has
    // no empty entry and so never searches the current folder.
    if (path.empty()) path = "/usr/local/bin:/usr/bin:/bin";
    return FindOnSearchPath(name, path);
}

// The pointers borrow the strings' storage, so `texts` must stay alive and unchanged until the
// spawn call returns; the trailing null ends the array as exec expects.
std::vector<char*> PointersTo(const std::vector<std::string>& texts) {
    std::vector<char*> ptrs;
    ptrs.reserve(texts.size() + 1);
    for (const auto& t : texts) ptrs.push_back(const_cast<char*>(t.c_str()));
    ptrs.push_back(nullptr);
    return ptrs;
}

// Empties the child's signal mask and resets every signal to its default, so blocked signals and
// handlers of ours do not carry over; SETSID starts a new session.
Result<pid_t> SpawnPlain(const std::string& program, char* const* argv, char* const* envp) {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    // Descriptor 0 is reopened on /dev/null, 1 and 2 are inherited, and closefrom closes every
    // descriptor from 3 up in the child.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        // posix_spawn returns the error number itself rather than setting errno.
        return Fail(std::strerror(rc));
    }
    return pid;
}

// Runs only in the forked child: sends errno through the report pipe, then leaves with _exit(127),
// which skips atexit handlers and the flushing of stdio buffers copied from the parent.
[[noreturn]] void FailChild(int reportFd) {
    int err = errno;
    ssize_t ignored = write(reportFd, &err, sizeof err);
    (void)ignored;
    _exit(127);
}

// Uses fork because the identity switch has to happen between fork and exec. The report pipe is
// close-on-exec, so a successful exec closes the child's write end and the parent's read sees
// end-of-file.
Result<pid_t> SpawnAs(const SpawnIdentity& who, const std::string& program, char* const* argv,
                      char* const* envp) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return Fail(std::strerror(errno));
    }
    // No handler of ours may run in the child before the defaults are back.
    sigset_t all, old;
    sigfillset(&all);
    // The mask stays full across fork so no handler runs in the child before the loop below
    // restores defaults; the parent gets its old mask back after fork.
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pid_t pid = fork();
    if (pid == 0) {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        // Signals whose action cannot be changed, such as SIGKILL, make sigaction fail, and that
        // is ignored.
        for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        setsid();
        // When open returns 0 itself, stdin was closed and is now /dev/null already; if open
        // fails, stdin stays as inherited.
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0 && devnull != 0) {
            dup2(devnull, 0);
            close(devnull);
        }
        // Groups first, then gid, then uid: once the uid is no longer root the process can no
        // longer change its groups or gid.
        if (setgroups(who.groups.size(), who.groups.data()) != 0) FailChild(report[1]);
        if (setgid(who.gid) != 0) FailChild(report[1]);
        if (setuid(who.uid) != 0) FailChild(report[1]);
        if (!who.workingDir.empty() && chdir(who.workingDir.c_str()) != 0) {
            // Keeps the current folder, as a start without identity does.
        }
        // Marks rather than closes descriptors from 3 up, so report[1] is still open for FailChild
        // if execve fails.
        close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        execve(program.c_str(), argv, envp);
        FailChild(report[1]);
    }
    // Saved at once so the calls below cannot change the fork error before it is reported.
    int forkErr = errno;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    // The parent closes its write end so that the read below ends once the child's copy closes at
    // exec or exit.
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        return Fail(std::strerror(forkErr));
    }
    // The pipe closes at exec; a byte means the child failed before it.
    int childErr = 0;
    ssize_t n;
    do {
        n = read(report[0], &childErr, sizeof childErr);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    // A full int means the child failed before exec; it is reaped here so no zombie remains, and
    // its errno becomes the failure. End-of-file gives the pid.
    if (n == sizeof childErr) {
        waitpid(pid, nullptr, 0);
        return Fail(std::strerror(childErr));
    }
    return pid;
}

// One thread waits for every child handed to it, each by its own pid.
class Reaper {
public:
    // The function-local static makes the first call create the reaper and start its thread
    // exactly once, even with concurrent callers.
    static Reaper& Instance() {
        static Reaper* reaper = new Reaper();  // outlives every static, like the children
        return *reaper;
    }

    // When pidfd_open fails the entry holds -1 and the loop falls back to polling. The eventfd
    // write wakes the loop so it rebuilds its poll set; a child that ended before Add is still
    // found, since every pass waitpids each entry.
    void Add(pid_t pid, std::function<void()> onExit) {
        int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        {
            std::lock_guard lock(mutex_);
            children_[pid] = Child{pidfd, std::move(onExit)};
        }
        uint64_t one = 1;
        ssize_t ignored = write(wake_, &one, sizeof one);
        (void)ignored;
    }

private:
    struct Child {
        int pidfd = -1;
        std::function<void()> onExit;
    };

    // Nonblocking, so draining the counter in the loop never stalls.
    Reaper() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        std::thread([this] { Loop(); }).detach();
    }

    // Each pass copies the descriptors under the lock, polls without it, then waitpids every child
    // with WNOHANG. ECHILD also counts as ended, so an entry reaped elsewhere does not stay
    // forever. Callbacks run after the lock is released, so a callback may call Add.
    void Loop() {
        for (;;) {
            std::vector<pollfd> fds{{wake_, POLLIN, 0}};
            bool withoutFd = false;
            {
                std::lock_guard lock(mutex_);
                for (const auto& [pid, child] : children_) {
                    if (child.pidfd >= 0)
                        fds.push_back({child.pidfd, POLLIN, 0});
                    else
                        withoutFd = true;
                }
            }
            // Kernels without pidfd fall back to looking every 100 ms.
            poll(fds.data(), fds.size(), withoutFd ? 100 : -1);
            // Draining the counter lets the next poll block again.
            if (fds[0].revents & POLLIN) {
                uint64_t count;
                ssize_t ignored = read(wake_, &count, sizeof count);
                (void)ignored;
            }
            std::vector<std::function<void()>> done;
            {
                std::lock_guard lock(mutex_);
                for (auto it = children_.begin(); it != children_.end();) {
                    pid_t r = waitpid(it->first, nullptr, WNOHANG);
                    if (r == it->first || (r < 0 && errno == ECHILD)) {
                        if (it->second.pidfd >= 0) close(it->second.pidfd);
                        done.push_back(std::move(it->second.onExit));
                        it = children_.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            for (auto& callback : done) {
                if (callback) callback();
            }
        }
    }

    int wake_;
    std::mutex mutex_;
    std::map<pid_t, Child> children_;
};

}  // namespace

// argv[0] is looked up in the request's own environment, not this process's. Both pointer arrays
// live in this frame until the spawn call returns.
Result<pid_t> SpawnProcess(const SpawnRequest& request) {
    if (request.argv.empty() || request.argv[0].empty()) {
        return Fail("no program given");
    }
    const std::string program = ResolveProgram(request.argv[0], request.env);
    if (program.empty()) {
        return Fail("program not found in PATH");
    }
    std::vector<char*> argv = PointersTo(request.argv);
    std::vector<char*> envp = PointersTo(request.env);
    if (request.identity) return SpawnAs(*request.identity, program, argv.data(), envp.data());
    return SpawnPlain(program, argv.data(), envp.data());
}

void ReapChildWhenDone(pid_t pid, std::function<void()> onExit) {
    Reaper::Instance().Add(pid, std::move(onExit));
}

// stat follows symbolic links, and access checks X_OK with the real user and group ids.
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Splits at each ':'; an empty entry means ".". Example: name "ls" in "/usr/bin::/bin" tries
// "/usr/bin/ls", "./ls", then "/bin/ls". An empty searchPath is one empty entry, so only "./ls" is
// tried.
std::string FindOnSearchPath(const std::string& name, const std::string& searchPath) {
    size_t start = 0;
    for (;;) {
        const size_t colon = searchPath.find(':', start);
        const std::string dir = searchPath.substr(
            start, colon == std::string::npos ? std::string::npos : colon - start);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
        if (colon == std::string::npos) return {};
        start = colon + 1;
    }
}

std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> env;
    // A null environ gives an empty list.
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    return env;
}

}  // namespace corvane::platform
