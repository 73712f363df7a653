#pragma once

// The two receivers the intake benchmarks compare, each in a folder of its
// own: build/corvane /service, and rsyslogd in the foreground with its own
// config, work folder and pid file (so the system's rsyslog is never
// touched), writing every message of its "bench" ruleset to out/bench.log.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_process.h"

namespace corvane::bench {

// What one receiver made of a burst.
struct IntakeResult {
    bool ok = false;
    size_t sent = 0;
    size_t stored = 0;
    double seconds = 0;  // first message sent to last line stored
    double cpu = 0;      // the receiver's CPU seconds meanwhile
    double Rate() const { return seconds > 0 ? stored / seconds : 0; }
    double CpuPerMessageUs() const { return stored ? cpu * 1e6 / double(stored) : 0; }
};

// `binary` /service on the data folder `work`/corvane, with `toml` as its
// corvane.toml when given and `env` ("NAME=value") added; stderr goes to
// `work`/corvane.stderr. Returns the pid, -1 on failure.
inline pid_t StartCorvane(const std::string& binary, const std::string& work,
                          std::vector<std::string> env, const std::string& toml = {}) {
    const std::string folder = work + "/corvane";
    std::filesystem::create_directories(folder);
    if (!toml.empty()) std::ofstream(folder + "/corvane.toml") << toml;
    env.push_back("CORVANE_DATA_DIR=" + folder);
    return Spawn({binary, "/service"}, env, work + "/corvane.stderr");
}

// rsyslogd with `inputs` (globals, modules and inputs that send to the
// "bench" ruleset) in `dir`; stderr goes to `dir`/rsyslog.stderr.
inline pid_t StartRsyslog(const std::string& binary, const std::string& dir,
                          const std::string& inputs) {
    std::filesystem::create_directories(dir + "/out");
    std::ofstream(dir + "/rsyslog.conf")
        << inputs << "ruleset(name=\"bench\") {\n  action(type=\"omfile\" file=\"" << dir
        << "/out/bench.log\")\n}\n";
    return Spawn({binary, "-n", "-f", dir + "/rsyslog.conf", "-i", dir + "/rsyslogd.pid"}, {},
                 dir + "/rsyslog.stderr");
}

// SIGTERM, then waits for it to end.
inline void Stop(pid_t pid) {
    if (pid > 0) testing::StopProcess(pid);
}

}  // namespace corvane::bench
