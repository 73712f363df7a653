#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <map>
#include <string>
#include <vector>

#include "engine/engine_test_util.h"
#include "engine/event_record.h"
#include "engine/log_line.h"
#include "engine/log_store.h"
#include "support/process.h"

namespace corvane::testing {

// build/corvane with arguments and extra environment; stderr to a file.
class Program {
public:
    Program(std::vector<std::string> args, std::map<std::string, std::string> env,
            std::string stderrPath)
        : args_(std::move(args)), env_(std::move(env)), stderr_(std::move(stderrPath)) {}

    bool Spawn() {
        std::vector<std::string> env;
        for (const auto& [name, value] : env_) env.push_back(name + "=" + value);
        std::vector<std::string> argv = {CORVANE_BINARY};
        argv.insert(argv.end(), args_.begin(), args_.end());
        return process_.Start({.argv = argv, .env = env, .stderrPath = stderr_});
    }
    bool Exited() { return process_.Exited(); }
    // Exit code once ended within the limit; -1 when killed by a signal, -2 still running.
    int WaitExit(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        if (!WaitFor([&] { return Exited(); }, limit)) return -2;
        const int status = process_.status();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Signal(int sig) { process_.Signal(sig); }
    pid_t pid() const { return process_.pid(); }
    std::string Stderr() const { return ReadFile(stderr_); }

private:
    std::vector<std::string> args_;
    std::map<std::string, std::string> env_;
    std::string stderr_;
    ChildProcess process_;
};

// A folder of firewall-cmd and ufw stand-ins that report no active firewall:
// the service runs as root in the tests and must not open ports on this machine.
inline const std::string& NoFirewallBin() {
    static const TempDir dir;
    static const bool made = [] {
        std::ofstream(dir.path() + "/firewall-cmd") << "#!/bin/sh\necho 'not running'; exit 252\n";
        std::ofstream(dir.path() + "/ufw") << "#!/bin/sh\necho 'Status: inactive'\n";
        ::chmod((dir.path() + "/firewall-cmd").c_str(), 0755);
        ::chmod((dir.path() + "/ufw").c_str(), 0755);
        return true;
    }();
    (void)made;
    return dir.path();
}

// corvane /service on a folder and port of its own.
inline Program ServiceProgram(const std::string& folder, int port, const std::string& stderrPath,
                              std::map<std::string, std::string> extra = {}) {
    const char* path = std::getenv("PATH");
    extra["PATH"] = NoFirewallBin() + ":" + (path ? path : "/usr/bin:/bin");
    extra["CORVANE_DATA_DIR"] = folder;
    extra["CORVANE_SYSLOG_PORT"] = std::to_string(port);
    return Program({"/service"}, std::move(extra), stderrPath);
}

// Message texts of every stored line, in file order.
inline std::vector<std::string> StoredMessages(const std::string& folder) {
    std::vector<std::string> messages;
    logstore::ForEachLine(ReadAllLogs(folder), [&](std::string_view line) {
        messages.push_back(ParseLogLine(line).message);
    });
    return messages;
}

}  // namespace corvane::testing
